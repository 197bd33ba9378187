// Two crew members on one device, in the real program against the sync-server fake: the first one
// signs out while her first synchronisation waits on slow almanac manifests, the second signs in
// and synchronises, then the first comes back. Each one's almanac index, file entries, documents
// and ownership rows are their own: all of the first one's are there, none of hers with the other.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readdir } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { MANIFEST_ROUTE } from '../sync-fake/actions/documents.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { sha256 } from '../sync-fake/documents.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { OWN_ORIGIN, inPage, startHost, waitFor } from './harness.mjs';
import { address, click, profileRows, registerAndLogIn, submit, typeInto, waitForAddress, signOut } from './login-steps.mjs';
import { KV } from './seed.mjs';

const run = promisify(execFile);
const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');

/** Almanacs for everyone and one per crew, in the order the server lists them. */
function dataSet() {
  const documents = {};
  const doc = (uuid, parentUuid) => {
    const bytes = Buffer.from(`${uuid}\n`);
    documents[uuid] = { bytes, checksum: sha256(bytes), size: bytes.length, timetable: false };
    return { uuid, parentUuid, name: `${uuid}.txt`, fileType: 'txt', checksum: sha256(bytes), size: bytes.length };
  };
  const almanac = (identifier, path, files, more = {}) => ({ identifier, version: '1', path, files, root: {}, ...more });
  const almanacs = [
    almanac('alm-all', 'data/documents/everyone/', [{ uuid: 'rules', parentUuid: 'alm-all', name: 'Regeln', fileType: 'dir' }, doc('handbook', 'rules'), doc('notice', 'alm-all')]),
    almanac('alm-north', 'data/documents/groups/crew-north/', [doc('roster-north', 'alm-north')], { groups: ['crew-north'] }),
    almanac('alm-news', 'data/documents/news/', [doc('news', 'alm-news')]),
    almanac('alm-south', 'data/documents/groups/crew-south/', [doc('roster-south', 'alm-south')], { groups: ['crew-south'] }),
  ];
  return { almanacs, documents };
}

const readKeys = (app) =>
  inPage(
    app.driver,
    `${KV} const keys = await run('readonly', (store) => store.getAllKeys());
     const values = [];
     for (const key of keys) values.push(await run('readonly', (store) => store.get(key)));
     db.close();
     return Object.fromEntries(keys.map((key, at) => [key, values[at]]));`,
  );

/** One user's stored almanacs: the index, the manifest keys and the file entries' uuids. */
async function storedAlmanacs(app, userId) {
  const kv = await readKeys(app);
  const prefix = `${userId}_7_`;
  return {
    index: JSON.parse(kv[`${prefix}almanacIdentifiers`] ?? '[]').sort(),
    manifests: Object.keys(kv).filter((key) => key.startsWith(`${prefix}almanac_`)).map((key) => key.slice(`${prefix}almanac_`.length)).sort(),
    files: (kv[`${prefix}files`] ?? []).map((entry) => entry.uuid).sort(),
  };
}

/** The ownership rows on disk, "scope checksum-owner count", with checksums named by document. */
async function ownershipRows(app, fake) {
  const byChecksum = Object.fromEntries(Object.entries(fake.data.documents).map(([uuid, { checksum }]) => [checksum, uuid]));
  const db = join(app.dirs.appData, 'databases', 'tamorlink-ownerships.db');
  const { stdout } = await run('sqlite3', ['-readonly', db, 'SELECT scope, checksum, usage_count FROM document_ownership;']);
  return stdout.trim().split('\n').filter(Boolean).map((line) => {
    const [scope, checksum, count] = line.split('|');
    return `${scope} ${byChecksum[checksum]} ${count}`;
  }).sort();
}

describe('a device whose first user signs out during her first synchronisation', { timeout: 300_000 }, () => {
  let fake;
  let app;
  const dana = () => fake.data.users[0];
  const emil = () => fake.data.users[1];
  const finished = () => fake.requests('clientsync/finished').length;

  before(async () => {
    await run(setupScript);
    fake = await startSyncFake({ data: { ...demoData(), ...dataSet() }, actions: allActions, port: 443 });
    emil().passwordChangeRequired = false;
    for (const user of fake.data.users) {
      user.identity.options = { ...user.identity.options, autoSync: {}, multiUserSupportAvailable: true, multiUserSupportEnabled: true };
    }
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  const firstRunEnds = async (before) => {
    await waitFor('the first synchronisation to finish', async () => finished() > before && (await address(app)) === '/home', { alive: app.running, limitMs: 60_000 }).catch(async (error) => {
      const view = await app.driver.executeScript('return location.pathname + " " + document.body?.innerText?.slice(0, 300);').catch(() => null);
      error.message += ` (finished ${finished()}; ${JSON.stringify(view)})`;
      throw error;
    });
  };

  test("keeps each one's almanacs and documents her own, all of the first one's there when she is back", async () => {
    app = await startHost({ name: 'user-change-run' });
    // Dana's first run stores the first almanac, then waits on the next ones' manifests.
    fake.data.manifestModes = { 'alm-north': { delayMs: 8_000 }, 'alm-news': { delayMs: 8_000 } };
    await registerAndLogIn(app, fake, dana());
    await waitForAddress(app, '/initial-sync');
    await waitFor('her first almanac stored', async () => (await storedAlmanacs(app, dana().id)).index.includes('alm-all'), { alive: app.running, limitMs: 60_000 });
    assert.ok(fake.requests(MANIFEST_ROUTE).some((request) => request.params.identifier === 'alm-north'), 'the slow manifest is asked for');
    await signOut(app);
    const slowAnswered = Date.now() + 8_000;
    fake.data.manifestModes = {};
    const danasAtSignOut = await storedAlmanacs(app, dana().id);
    assert.deepEqual(danasAtSignOut.index, danasAtSignOut.manifests);

    // Emil logs in as a new profile while Dana's manifests are still on their way.
    const rows = await profileRows(app);
    await click(app, `client-pages-user-selection-list-item:nth-of-type(${rows.length}) ion-item`);
    await waitForAddress(app, '/login/user?email=');
    await typeInto(app, 'email', emil().email);
    await typeInto(app, 'password', emil().password);
    await submit(app);
    await waitForAddress(app, '/initial-sync');
    // Only one run exists at a time: his page shows Dana's until her manifests are answered, and a
    // new start of the page then runs his own.
    await new Promise((resolve) => setTimeout(resolve, Math.max(0, slowAnswered - Date.now()) + 2_000));
    if (finished() === 0) await app.driver.get(`${OWN_ORIGIN}/initial-sync`);
    await firstRunEnds(0);
    const emils = { index: ['alm-all', 'alm-news', 'alm-south'], manifests: ['alm-all', 'alm-news', 'alm-south'], files: ['handbook', 'news', 'notice', 'roster-south', 'rules'] };
    assert.deepEqual(await storedAlmanacs(app, emil().id), emils);
    // Dana's late manifests changed nothing of hers.
    assert.deepEqual(await storedAlmanacs(app, dana().id), danasAtSignOut);

    // Dana comes back through her profile; her first synchronisation runs again and completes.
    await signOut(app);
    const danaRow = (await profileRows(app)).findIndex((row) => row.includes(dana().email)) + 1;
    await click(app, `client-pages-user-selection-list-item:nth-of-type(${danaRow}) ion-item`);
    await waitForAddress(app, `/login/user?email=${dana().email}`);
    await typeInto(app, 'password', dana().password);
    await submit(app);
    await firstRunEnds(1);

    assert.deepEqual(await storedAlmanacs(app, dana().id), {
      index: ['alm-all', 'alm-news', 'alm-north'],
      manifests: ['alm-all', 'alm-news', 'alm-north'],
      files: ['handbook', 'news', 'notice', 'roster-north', 'rules'],
    });
    assert.deepEqual(await storedAlmanacs(app, emil().id), emils);
    const scope = (user) => `${user.id}_7`;
    assert.deepEqual(
      await ownershipRows(app, fake),
      [
        ...['handbook', 'news', 'notice', 'roster-north'].map((uuid) => `${scope(dana())} ${uuid} 1`),
        ...['handbook', 'news', 'notice', 'roster-south'].map((uuid) => `${scope(emil())} ${uuid} 1`),
      ].sort(),
    );
    const onDisk = (await readdir(join(app.dirs.appData, 'data'))).sort();
    const checksums = ['handbook', 'news', 'notice', 'roster-north', 'roster-south'].map((uuid) => fake.data.documents[uuid].checksum).sort();
    assert.deepEqual(onDisk, checksums);
    await app.screenshot('user-change-run-home.png');
  });
});
