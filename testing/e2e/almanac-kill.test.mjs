// The first synchronisation of a few hundred paced documents, killed again and again: the whole
// process group gets SIGKILL at random points (during a manifest, after the n-th document, while
// the finish waits, or after a random time) and the program starts again on the same folders.
// After each kill every stored document has the fake's bytes, the ownership database is intact and
// names no missing file; after the last start the run completes with exactly the expected files
// and counts. TAMORLINK_KILLS sets the number of kills (default 3), TAMORLINK_KILL_SEED the seed.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readFile, readdir } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { MANIFEST_ROUTE } from '../sync-fake/actions/documents.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { generatedDocuments } from '../sync-fake/documents.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { startHost, waitFor } from './harness.mjs';
import { registerAndLogIn } from './login-steps.mjs';

const run = promisify(execFile);
const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

const KILLS = Number(process.env.TAMORLINK_KILLS ?? 3);
const SEED = Number(process.env.TAMORLINK_KILL_SEED ?? Math.floor(Math.random() * 2 ** 31));

/** A small seeded generator (mulberry32), so a failing sequence of kills can be replayed. */
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** Three almanacs of generated documents; the second also names a document of the first. */
function dataSet() {
  const almanacs = [];
  const documents = {};
  for (const seed of [21, 22, 23]) {
    const set = generatedDocuments({ count: 80, totalBytes: 80 * 12 * 1024, minBytes: 2 * 1024, maxBytes: 48 * 1024, seed });
    almanacs.push(set.manifest);
    Object.assign(documents, set.documents);
  }
  const [first] = almanacs[0].files;
  almanacs[1].files.push({ ...first, uuid: 'shared-copy', parentUuid: almanacs[1].identifier, name: 'Kopie.bin' });
  documents['shared-copy'] = documents[first.uuid];
  return { almanacs, documents };
}

async function dataFolder(app) {
  return (await readdir(join(app.dirs.appData, 'data')).catch(() => [])).sort();
}

async function sqlite(app, query) {
  const db = join(app.dirs.appData, 'databases', 'tamorlink-ownerships.db');
  const { stdout } = await run('sqlite3', [db, query]);
  return stdout.trim();
}

describe('a first synchronisation killed at random points', { timeout: 900_000 }, () => {
  let fake;
  let app;
  const arrivals = [];

  before(async () => {
    await run(setupScript);
    fake = await startSyncFake({ data: { ...demoData(), ...dataSet() }, actions: allActions, port: 443 });
    fake.data.users[0].identity.options.autoSync = {};
    fake.data.downloadMode = { chunkSize: 4096, pauseMs: 40 };
    fake.data.manifestModes = Object.fromEntries(fake.data.almanacs.map((almanac) => [almanac.identifier, { chunkSize: 2048, pauseMs: 40 }]));
    fake.on('request', (request) => {
      if (!request.preflight) arrivals.push(request.name);
    });
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  /** Resolves once `count` more requests named `name` arrived after `from`, or the finish arrived. */
  const arrival = (name, count, from) =>
    new Promise((resolve) => {
      const check = () => {
        const seen = arrivals.slice(from);
        const hits = seen.filter((entry) => entry === name).length;
        if (hits >= count || seen.includes('clientsync/finished')) {
          fake.off('request', check);
          resolve(hits >= count ? name : 'clientsync/finished');
        }
      };
      fake.on('request', check);
      check();
    });

  /** What must hold after any kill. */
  async function checkAfterKill(label) {
    const names = await dataFolder(app);
    for (const name of names.filter((entry) => !entry.endsWith('.download'))) {
      const bytes = await readFile(join(app.dirs.appData, 'data', name));
      assert.equal(sha256(bytes), name, `${label}: data/${name} holds other bytes`);
    }
    assert.equal(await sqlite(app, 'PRAGMA integrity_check;'), 'ok', `${label}: database damaged`);
    const owned = (await sqlite(app, 'SELECT checksum FROM document_ownership WHERE usage_count > 0;')).split('\n').filter(Boolean);
    const missing = owned.filter((checksum) => !names.includes(checksum));
    assert.deepEqual(missing, [], `${label}: rows name missing files`);
  }

  test(`survives ${KILLS} kills (seed ${SEED}) and completes`, async (t) => {
    t.diagnostic(`kill seed ${SEED}, ${KILLS} kills`);
    const next = random(SEED);
    // No run may end before its kill: the finish hangs until the last start.
    fake.script('clientsync/finished', { hang: true }, { times: Infinity });
    app = await startHost({ name: 'almanac-kill-0' });
    await registerAndLogIn(app, fake, fake.data.users[0]);

    for (let kill = 1; kill <= KILLS; kill++) {
      const from = arrivals.length;
      const kind = ['manifest', 'document', 'finished', 'time'][Math.floor(next() * 4)];
      let what;
      if (kind === 'manifest') what = await arrival(MANIFEST_ROUTE, 1, from);
      else if (kind === 'document') what = await arrival('clientsync/downloadFile', 1 + Math.floor(next() * 40), from);
      else if (kind === 'finished') what = await arrival('clientsync/finished', 1, from);
      else {
        await sleep(500 + next() * 6000);
        what = 'time';
      }
      await sleep(next() * 200);
      t.diagnostic(`kill ${kill}: ${kind} (${what}) after ${arrivals.length - from} requests`);
      await app.kill();
      await checkAfterKill(`kill ${kill} (${kind})`);
      // The last start may finish.
      if (kill === KILLS) fake.reset();
      app = await startHost({ name: `almanac-kill-${kill}`, root: app.dirs.root });
    }

    const expected = new Map();
    for (const almanac of fake.data.almanacs) for (const entry of almanac.files) expected.set(entry.checksum, (expected.get(entry.checksum) ?? 0) + 1);
    await waitFor('the run to complete', () => fake.requests('clientsync/finished').length > 0, { alive: app.running, limitMs: 300_000 });
    await waitFor('home, with a last synchronisation time', async () => (await app.driver.executeScript('return location.pathname')) === '/home', {
      alive: app.running,
    });
    const names = await dataFolder(app);
    assert.deepEqual(names, [...expected.keys()].sort());
    const rows = (await sqlite(app, 'SELECT checksum, usage_count FROM document_ownership ORDER BY checksum;')).split('\n').map((line) => line.split('|'));
    assert.deepEqual(Object.fromEntries(rows.map(([checksum, count]) => [checksum, Number(count)])), Object.fromEntries([...expected].sort()));
    await checkAfterKill('after the last start');
  });
});
