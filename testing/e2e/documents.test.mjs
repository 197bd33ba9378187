// The document store in the real program against the sync-server fake: downloads through the
// host's HTTP and file commands, the ownership database on disk, kills mid-download, reading back
// through the asset scheme, and the daily La warning of the side menu.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, readFile, readdir, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { By } from 'selenium-webdriver';

import { allActions } from '../sync-fake/actions/index.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { demoDocuments, generatedDocuments } from '../sync-fake/documents.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { documentSeam } from './document-seam.mjs';
import { inPage, startHost, waitFor } from './harness.mjs';
import { seedAndReload, seededIdentity, seededUser } from './seed.mjs';

const LIMIT = { timeout: 300_000 };
const run = promisify(execFile);
const DEVICE = { deviceIdCode: 'device-e2e', syncSecret: 'secret-1' };
const ann = { userId: 4711, customerId: 12 };
const bob = { userId: 4712, customerId: 12 };

/** The download address the client forms for an entry. */
function downloadUrl(fake, uuid, timetable = false) {
  const action = timetable ? 'downloadTrainscheduleFile' : 'downloadFile';
  return fake.actionUrl(`clientsync/${action}`) +
    `?syncDeviceIdCode=${encodeURIComponent(DEVICE.deviceIdCode)}&syncSecret=${encodeURIComponent(DEVICE.syncSecret)}&uuid=${encodeURIComponent(uuid)}`;
}

/** The documents of some almanacs as the seam downloads them, one per uuid. */
function itemsOf(fake, identifiers) {
  return fake.data.almanacs
    .filter((almanac) => identifiers.includes(almanac.identifier))
    .flatMap((almanac) => almanac.files.filter((file) => file.fileType !== 'dir'))
    .map((file) => ({ checksum: file.checksum, url: downloadUrl(fake, file.uuid, fake.data.documents[file.uuid].timetable), uuid: file.uuid }));
}

const seam = documentSeam;

async function rowsOnDisk(app) {
  const db = join(app.dirs.appData, 'databases', 'tamorlink-ownerships.db');
  const { stdout } = await run('sqlite3', ['-readonly', db, 'SELECT checksum, scope, usage_count FROM document_ownership ORDER BY checksum, scope']);
  return stdout.trim() === '' ? [] : stdout.trim().split('\n').map((line) => line.split('|'));
}

const dataFiles = async (app) => (await readdir(join(app.dirs.appData, 'data'))).sort();

async function startFake(extra = {}) {
  const { almanacs, documents } = await demoDocuments();
  return startSyncFake({
    port: 443,
    data: { ...demoData(), almanacs, documents, devices: [{ deviceId: 1, ...DEVICE }], ...extra },
    actions: allActions,
  });
}

describe('documents reach the device whole, booked per user', LIMIT, () => {
  let fake;
  let app;
  before(async () => {
    fake = await startFake();
    app = await startHost({ name: 'documents' });
    await seedAndReload(app, seededUser(), { path: '/home' });
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  test('two users download the demo set; one user’s removal deletes only their own documents', async () => {
    const annItems = itemsOf(fake, ['alm-everyone', 'alm-crew-north', 'alm-timetables']);
    const bobItems = itemsOf(fake, ['alm-everyone', 'alm-crew-south']);
    for (const [profile, items] of [[ann, annItems], [bob, bobItems]]) {
      const result = await seam(app, 'downloadAll', profile, items, 8);
      assert.deepEqual(result.failures, [], JSON.stringify(result));
    }
    // One request per distinct checksum: a file on disk is only booked for the second user.
    const distinct = new Set([...annItems, ...bobItems].map((item) => item.checksum));
    assert.equal(fake.requests('clientsync/downloadFile').length + fake.requests('clientsync/downloadTrainscheduleFile').length, distinct.size);
    for (const item of [...annItems, ...bobItems]) {
      assert.deepEqual(await readFile(join(app.dirs.appData, 'data', item.checksum)), fake.data.documents[item.uuid].bytes, item.uuid);
    }
    assert.deepEqual(await dataFiles(app), [...distinct].sort());

    const count = (items, checksum) => String(items.filter((item) => item.checksum === checksum).length);
    const expected = [
      ...[...new Set(annItems.map((i) => i.checksum))].map((c) => [c, '4711_12', count(annItems, c)]),
      ...[...new Set(bobItems.map((i) => i.checksum))].map((c) => [c, '4712_12', count(bobItems, c)]),
    ].sort((a, b) => (a[0] + a[1] < b[0] + b[1] ? -1 : 1));
    assert.deepEqual(await rowsOnDisk(app), expected);
    assert.deepEqual(
      (await seam(app, 'rows')).map((r) => [r.checksum, r.scope, String(r.usageCount)]).sort((a, b) => (a[0] + a[1] < b[0] + b[1] ? -1 : 1)),
      expected,
    );

    await seam(app, 'removeFilesForUser', bob);
    const bobOnly = [...new Set(bobItems.map((i) => i.checksum))].filter((c) => !annItems.some((i) => i.checksum === c));
    assert.ok(bobOnly.length > 0);
    assert.deepEqual(await dataFiles(app), [...new Set(annItems.map((i) => i.checksum))].sort());
    assert.ok((await rowsOnDisk(app)).every(([, scope]) => scope === '4711_12'));
  });

  test('a stored PDF reads back through the asset scheme', async () => {
    const [handbook] = itemsOf(fake, ['alm-everyone']).filter((item) => item.uuid === 'ev-handbook');
    assert.equal(await seam(app, 'download', ann, handbook), null);
    const read = await seam(app, 'readFile', `data/${handbook.checksum}`);
    assert.equal(read.size, fake.data.documents['ev-handbook'].bytes.length);
    assert.equal(read.head, '%PDF-1.7');
  });

  test('a file watched on disk during a slow download appears only when complete', async () => {
    const { manifest, documents } = generatedDocuments({ count: 1, totalBytes: 2 ** 20, minBytes: 2 ** 20, maxBytes: 2 ** 20, seed: 7 });
    Object.assign(fake.data.documents, documents);
    const [entry] = manifest.files;
    fake.data.downloadModes = { [entry.uuid]: { chunkSize: 64 * 1024, pauseMs: 60 } };
    const target = join(app.dirs.appData, 'data', entry.checksum);
    const seen = new Set();
    let done = false;
    const download = seam(app, 'download', ann, { checksum: entry.checksum, url: downloadUrl(fake, entry.uuid) }).finally(() => (done = true));
    let temporaryGrew = false;
    while (!done) {
      if (existsSync(target)) seen.add((await stat(target)).size);
      const temporary = (await readdir(join(app.dirs.appData, 'data'))).find((name) => name.startsWith(`${entry.checksum}.`));
      if (temporary) temporaryGrew = true;
      await new Promise((resolve) => setTimeout(resolve, 15));
    }
    assert.equal(await download, null);
    assert.ok(temporaryGrew, 'the bytes went to a temporary file first');
    assert.deepEqual([...seen].filter((size) => size !== entry.size), []);
    assert.equal((await stat(target)).size, entry.size);
  });

  for (const { name, mode, fails } of [
    { name: 'a reset after some bytes', mode: { resetAfter: 500 }, fails: 'File download failed.: Download ended before the expected content length was received.' },
    { name: 'a length larger than the body', mode: { contentLength: 99_999 }, fails: 'File download failed.: Download ended before the expected content length was received.' },
    { name: 'a server failure', mode: { status: 500 }, fails: 'File download failed.: Download failed for URL' },
    { name: 'a gzip-encoded body', mode: { gzip: true }, fails: null },
    { name: 'paused chunks', mode: { chunkSize: 1000, pauseMs: 5 }, fails: null },
  ]) {
    test(`${name} ${fails ? 'fails and leaves nothing' : 'arrives whole'}`, async () => {
      const item = itemsOf(fake, ['alm-crew-south']).find((i) => i.uuid === 'south-roster');
      await seam(app, 'removeFile', bob, item.checksum, true);
      fake.data.downloadModes = { [item.uuid]: mode };
      const failure = await seam(app, 'download', bob, item);
      const files = (await dataFiles(app)).filter((f) => f.startsWith(item.checksum));
      const booked = (await rowsOnDisk(app)).filter(([c, s]) => c === item.checksum && s === '4712_12');
      if (fails) {
        assert.ok(failure?.startsWith(fails), failure ?? 'no failure');
        assert.ok(!failure.includes(DEVICE.syncSecret));
        assert.deepEqual([files, booked], [[], []]);
      } else {
        assert.equal(failure, null);
        assert.deepEqual(await readFile(join(app.dirs.appData, 'data', item.checksum)), fake.data.documents[item.uuid].bytes);
        assert.deepEqual([files, booked.length], [[item.checksum], 1]);
      }
    });
  }
});

describe('a kill during a download', LIMIT, () => {
  let fake;
  let app;
  before(async () => {
    fake = await startFake();
    app = await startHost({ name: 'documents-kill' });
    await seedAndReload(app, seededUser(), { path: '/home' });
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  test('leaves no temporary file after the restart, and the download then works', async () => {
    const item = itemsOf(fake, ['alm-everyone']).find((i) => i.uuid === 'ev-handbook');
    fake.data.downloadModes = { [item.uuid]: { stallAfter: 1000 } };
    void seam(app, 'download', ann, item).catch(() => undefined);
    const data = join(app.dirs.appData, 'data');
    await waitFor('the temporary file', async () => existsSync(data) && (await readdir(data)).some((name) => name.endsWith('.download')));
    process.kill(app.pid, 'SIGKILL');
    await app.exited;
    await app.stop({ keep: true });
    assert.ok((await readdir(data)).some((name) => name.endsWith('.download')), 'the kill left the temporary file');

    delete fake.data.downloadModes;
    app = await startHost({ name: 'documents-kill-again', root: app.dirs.root });
    assert.equal(await seam(app, 'download', ann, item), null);
    assert.deepEqual(await readdir(data), [item.checksum]);
    assert.deepEqual(await rowsOnDisk(app), [[item.checksum, '4711_12', '1']]);
  });
});

describe('the daily La warning', LIMIT, () => {
  let app;
  before(async () => {
    app = await startHost({ name: 'documents-daily-la' });
  });
  after(() => app?.stop());

  const day = (offset) => {
    const d = new Date();
    d.setDate(d.getDate() + offset);
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  };
  /** A synchronised user whose daily La region "Nord" holds the file of the given day. */
  const seedLa = (offset) => {
    const region = { uuid: 'la-nord', parentUuid: 'alm-dailyla', name: 'Nord', fileType: 'dir', path: '/Nord/', isLaFile: true };
    const file = { uuid: 'la-nord-1', parentUuid: 'la-nord', name: `${day(offset)}_Nord.pdf`, fileType: 'pdf', checksum: 'c1', isLaFile: true, path: '/Nord/' };
    const identity = seededIdentity();
    identity.pages = identity.pages.map((page) => (page.type === 'dailyla' ? { ...page, config: { path: 'data/dailyla' } } : page));
    return seedAndReload(app, seededUser({ syncDevice: { lastSyncTime: new Date().toISOString() } }), {
      path: '/home',
      perUser: {
        'remote-identity': identity,
        almanacIdentifiers: JSON.stringify(['alm-dailyla']),
        'almanac_alm-dailyla': { identifier: 'alm-dailyla', version: '1', path: 'data/dailyla/', files: [region, file] },
        files: [region, file],
      },
    });
  };
  const warnings = () =>
    inPage(app.driver, `return [...document.querySelectorAll('tamorlink-ui-components-side-menu .badge-warning')].length;`);

  test('shows while no region has a valid file, and goes once one is there', async () => {
    await seedLa(-5);
    await waitFor('the daily La warning', async () => (await warnings()) === 1);
    await app.driver.findElement(By.css('#side-menu-toggle')).click();
    await waitFor('the expanded menu', () =>
      inPage(app.driver, `return document.body.classList.contains('menu-expanded') && getComputedStyle(document.querySelector('tamorlink-ui-components-side-menu-items ion-label')).opacity === '1';`));
    await app.screenshot('daily-la-warning.png');
    await seedLa(0);
    await waitFor('the warning to go', async () => (await warnings()) === 0 && (await inPage(app.driver, 'return location.pathname;')) === '/home');
  });
});

describe('an ownership database the program cannot use', LIMIT, () => {
  for (const { name, make } of [
    {
      name: 'a newer version',
      make: async (path) => run('sqlite3', [path, 'CREATE TABLE other (x); INSERT INTO other VALUES (1); PRAGMA user_version = 2;']),
    },
    { name: 'a file that is no database', make: async (path) => writeFile(path, 'notes, not a database\n'.repeat(50)) },
  ]) {
    test(`${name} is refused and left as it was`, async () => {
      const folder = await mkdtemp(join(tmpdir(), 'tamorlink-db-'));
      const path = join(folder, 'tamorlink-ownerships.db');
      await make(path);
      const bytes = await readFile(path);
      const fake = await startFake();
      const app = await startHost({ name: 'documents-refused-db', files: { 'databases/tamorlink-ownerships.db': bytes } });
      try {
        const item = itemsOf(fake, ['alm-everyone']).find((i) => i.uuid === 'ev-readme');
        const failure = await seam(app, 'download', ann, item);
        assert.equal(failure, 'File download failed.: Could not init documentOwnershipTracker');
        assert.deepEqual(await readFile(join(app.dirs.appData, 'databases', 'tamorlink-ownerships.db')), bytes);
        assert.deepEqual((await readdir(join(app.dirs.appData, 'databases'))).sort(), ['tamorlink-ownerships.db']);
      } finally {
        await app.stop();
        await fake.close();
        await rm(folder, { recursive: true, force: true });
      }
    });
  }
});
