// The almanacs of a user in the real program against the sync-server fake: the first run brings
// exactly the user's documents with the fake's bytes and books them in the ownership database
// (read with sqlite3), a second run brings the server's changes, a third asks for nothing, and the
// reports page shows what the runs changed.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile, readdir } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { MANIFEST_ROUTE } from '../sync-fake/actions/documents.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { sha256 } from '../sync-fake/documents.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { startHost, waitFor } from './harness.mjs';
import { click, registerAndLogIn } from './login-steps.mjs';

const run = promisify(execFile);
const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');

/** A small published set: a document shared by two almanacs, a timetable, "system" and "software". */
function dataSet() {
  const documents = {};
  const doc = (almanac, uuid, parentUuid, text, extra = {}) => {
    const bytes = Buffer.from(`${text}\n`);
    documents[uuid] = { bytes, checksum: sha256(bytes), size: bytes.length, timetable: extra.timetable ?? false };
    return { uuid, parentUuid, name: `${uuid}.txt`, fileType: 'txt', checksum: sha256(bytes), size: bytes.length };
  };
  const almanac = (identifier, path, files, more = {}) => ({ identifier, version: '1', path, files, root: {}, ...more });
  const almanacs = [
    almanac('alm-all', 'data/documents/everyone/', [
      { uuid: 'rules', parentUuid: 'alm-all', name: 'Regeln', fileType: 'dir' },
      doc('alm-all', 'handbook', 'rules', 'Handbuch'),
      doc('alm-all', 'notice-all', 'alm-all', 'Betriebsanweisung'),
      doc('alm-all', 'old-note', 'alm-all', 'Alter Hinweis'),
    ]),
    almanac('alm-north', 'data/documents/groups/crew-north/', [doc('alm-north', 'notice-north', 'alm-north', 'Betriebsanweisung'), doc('alm-north', 'roster', 'alm-north', 'Dienstplan Nord')], { groups: ['crew-north'] }),
    almanac('alm-tt', 'trainschedules/de/', [{ uuid: 'year', parentUuid: 'alm-tt', name: 'Jahresfahrplan', fileType: 'dir' }, doc('alm-tt', 're1', 'year', 'RE 1', { timetable: true })]),
    almanac('system', 'data/system/', [doc('system', 'sys', 'system', 'Systemdatei')]),
    almanac('software', 'data/software/', []),
  ];
  return { almanacs, documents };
}

const checksumOf = (fake, uuid) => fake.data.documents[uuid].checksum;

/** The documents folder: file name → text. */
async function dataFolder(app) {
  const folder = join(app.dirs.appData, 'data');
  const out = {};
  for (const name of (await readdir(folder)).sort()) out[name] = (await readFile(join(folder, name))).toString();
  return out;
}

/** The ownership rows as SQLite has them on disk: checksum → count, for every scope. */
async function ownershipRows(app) {
  const db = join(app.dirs.appData, 'databases', 'tamorlink-ownerships.db');
  const { stdout } = await run('sqlite3', ['-readonly', db, 'SELECT checksum, scope, usage_count FROM document_ownership ORDER BY checksum;']);
  return Object.fromEntries(
    stdout
      .trim()
      .split('\n')
      .filter(Boolean)
      .map((line) => line.split('|'))
      .map(([checksum, scope, count]) => [checksum, `${scope}:${count}`]),
  );
}

const expectedFiles = (fake, uuids) => Object.fromEntries(uuids.map((uuid) => [checksumOf(fake, uuid), fake.data.documents[uuid].bytes.toString()]).sort(([a], [b]) => (a < b ? -1 : 1)));

describe('the almanacs of a user', { timeout: 300_000 }, () => {
  let fake;
  let app;

  before(async () => {
    await run(setupScript);
    fake = await startSyncFake({ data: { ...demoData(), ...dataSet() }, actions: allActions, port: 443 });
    fake.data.users[0].language = 'en';
    fake.data.users[0].identity.options.autoSync = {};
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  const finished = () => fake.requests('clientsync/finished').length;
  const manifests = () => fake.requests(MANIFEST_ROUTE).map((request) => request.params.identifier);
  const downloads = () => fake.requests('clientsync/downloadFile').map((request) => new Map(request.query).get('uuid'));
  const widgetIdle = () => app.driver.executeScript(`return !!document.querySelector('tamorlink-sync-widget .sync-start-button');`);
  /** Starts a run from the home page's widget and waits for its end. */
  const runFromWidget = async () => {
    const before = finished();
    await waitFor('the widget to offer a run', widgetIdle, { alive: app.running });
    await click(app, 'tamorlink-sync-widget .sync-start-button');
    await waitFor('the run to finish', async () => finished() > before && (await widgetIdle()), { alive: app.running });
  };

  test('a first run brings the documents, a second the changes, a third nothing; the reports show both', async () => {
    app = await startHost({ name: 'almanac-sync' });
    await registerAndLogIn(app, fake, fake.data.users[0]);
    await waitFor('the first run to finish', async () => finished() === 1 && (await widgetIdle()), { alive: app.running });

    // Dana is in crew-north: her almanacs, not "software"; one download for the shared notice.
    assert.deepEqual(manifests().sort(), ['alm-all', 'alm-north', 'alm-tt', 'system']);
    assert.deepEqual(downloads().sort(), ['handbook', 'notice-all', 'old-note', 'roster', 'sys']);
    assert.deepEqual(await dataFolder(app), expectedFiles(fake, ['handbook', 'notice-all', 'old-note', 'roster', 'sys']));
    const scope = '1001_7';
    assert.deepEqual(await ownershipRows(app), {
      [checksumOf(fake, 'handbook')]: `${scope}:1`,
      [checksumOf(fake, 'notice-all')]: `${scope}:2`,
      [checksumOf(fake, 'old-note')]: `${scope}:1`,
      [checksumOf(fake, 'roster')]: `${scope}:1`,
      [checksumOf(fake, 'sys')]: `${scope}:1`,
    });

    // The server changes the handbook's content, drops a note and withdraws the group's almanac.
    const everyone = fake.data.almanacs.find((almanac) => almanac.identifier === 'alm-all');
    const bytes = Buffer.from('Handbuch, zweite Ausgabe\n');
    fake.data.documents.handbook = { bytes, checksum: sha256(bytes), size: bytes.length, timetable: false };
    everyone.version = '2';
    everyone.files = everyone.files
      .filter((entry) => entry.uuid !== 'old-note')
      .map((entry) => (entry.uuid === 'handbook' ? { ...entry, checksum: sha256(bytes), size: bytes.length } : entry));
    fake.data.almanacs = fake.data.almanacs.filter((almanac) => almanac.identifier !== 'alm-north');
    fake.reset();
    await runFromWidget();
    assert.deepEqual(manifests(), ['alm-all']);
    assert.deepEqual(downloads(), ['handbook']);
    assert.deepEqual(await dataFolder(app), expectedFiles(fake, ['handbook', 'notice-all', 'sys']));
    assert.deepEqual(Object.values(await ownershipRows(app)), [`${scope}:1`, `${scope}:1`, `${scope}:1`]);

    // Nothing changed: no manifest, no document.
    fake.reset();
    await runFromWidget();
    assert.deepEqual([manifests(), downloads()], [[], []]);

    // The reports page: the newest report first, its almanacs, then the documents of one.
    await app.driver.executeScript(`history.pushState({}, '', '/settings/sync-reports'); dispatchEvent(new PopStateEvent('popstate', { state: {} }));`);
    await click(app, 'client-pages-sync-report-select ion-select');
    const options = await waitFor(
      'the report choice',
      async () => {
        const labels = await app.driver.executeScript(
          `return [...document.querySelectorAll('ion-alert .alert-radio-label')].map((label) => label.textContent.trim());`,
        );
        return labels.length > 0 ? labels : false;
      },
      { alive: app.running },
    );
    assert.equal(options.length, 2);
    assert.ok(options.every((label) => /^\d\d\.\d\d\.\d{4} \/ \d\d:\d\d:\d\d$/.test(label)), options.join(', '));
    await click(app, 'ion-alert .alert-radio-button');
    await click(app, 'ion-alert .alert-button-group button:last-child');
    const rows = () =>
      app.driver.executeScript(`return [...document.querySelectorAll('client-pages-sync-reports-page tamorlink-ui-components-doc-file-list-item')].map((row) => row.innerText.trim().replace(/\\s+/g, ' '));`);
    const sections = await waitFor('the report’s almanacs', async () => ((await rows()).length > 0 ? rows() : false), { alive: app.running });
    assert.deepEqual(sections.map((row) => row.split(' ')[0]), ['crew-north', 'everyone']);
    await click(app, 'client-pages-sync-reports-page tamorlink-ui-components-doc-file-list-item:last-child ion-item');
    const documents = await waitFor('the almanac’s documents', async () => ((await rows()).some((row) => row.includes('Metadata updated')) ? rows() : false), { alive: app.running });
    assert.ok(documents.some((row) => row.startsWith('old-note ') && row.includes('Deleted')), documents.join(' | '));
    assert.ok(documents.some((row) => row.startsWith('handbook ') && row.includes('Metadata updated')), documents.join(' | '));
    await app.screenshot('sync-reports-1400x900.png');
  });
});
