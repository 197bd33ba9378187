// A synchronisation run of the real program that meets replies which are not what they claim:
// a document answered with an HTML page of status 200, and a confirmations upload answered with
// a redirect to another host. Neither is taken; the next run brings the document and delivers
// the signed confirmation. And a first run against a server that speaks the other shapes it may:
// no device id at registration, text form ids and decimal versions, a confirmations upload moved
// by a 307 and answered without a list; it ends without an error.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readdir } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { sha256 } from '../sync-fake/documents.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { inPage, startHost, waitFor } from './harness.mjs';
import { register, submit, typeInto } from './login-steps.mjs';
import { KV } from './seed.mjs';

const run = promisify(execFile);
const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');

const HANDBOOK = Buffer.from('Handbuch, erste Ausgabe\n');
const SIGNATURE = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
const REQUEST = { requestId: 41, uuid: 'handbook', name: 'handbook.txt', path: 'data/documents/everyone/', checksum: sha256(HANDBOOK), confirmationQuestion: 'Gelesen?', buttonText: 'Bestätigen', signatureRequired: true };
const CONFIRMED = { ...REQUEST, confirmationTimestamp: '2026-03-01T08:15:00+01:00', signature: SIGNATURE };

function dataSet() {
  const data = demoData();
  data.almanacs = [
    {
      identifier: 'alm-all',
      version: '1',
      path: 'data/documents/everyone/',
      root: {},
      files: [{ uuid: 'handbook', parentUuid: 'alm-all', name: 'handbook.txt', fileType: 'txt', checksum: sha256(HANDBOOK), size: HANDBOOK.length }],
    },
  ];
  data.documents = { handbook: { bytes: HANDBOOK, checksum: sha256(HANDBOOK), size: HANDBOOK.length, timetable: false } };
  data.users[0].language = 'en';
  data.users[0].identity.options.autoSync = {};
  data.users[0].confirmationRequests = [{ ...REQUEST }];
  return data;
}

// The demo set's own shapes (null device id, "F-103" in version "1.1", no list once none is open)
// and a form under a UUID in a fractional version.
function otherShapes() {
  const data = dataSet();
  data.forms.push({ ...data.forms[0], id: '3f2c9a4e-8b1d-4c2a-9e7f-5a6b7c8d9e0f', version: 2.5, name: 'Bremsprobe' });
  return data;
}

const storedKey = (app, key) => inPage(app.driver, `${KV} const value = await run('readonly', (store) => store.get(args[0])); db.close(); return value ?? null;`, key);

async function ownershipRows(app) {
  const db = join(app.dirs.appData, 'databases', 'tamorlink-ownerships.db');
  const { stdout } = await run('sqlite3', ['-readonly', db, 'SELECT checksum FROM document_ownership;']);
  return stdout.trim().split('\n').filter(Boolean);
}

const documentFiles = async (app) => (await readdir(join(app.dirs.appData, 'data')).catch(() => [])).filter((name) => !name.endsWith('.download'));

describe('odd replies in a synchronisation run', { timeout: 300_000 }, () => {
  let fake;
  let app;

  before(async () => {
    await run(setupScript);
    fake = await startSyncFake({ data: dataSet(), actions: allActions, port: 443 });
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  const finished = () => fake.requests('clientsync/finished').length;
  const widgetIdle = () => app.driver.executeScript(`return !!document.querySelector('tamorlink-sync-widget .sync-start-button');`);
  // A first run with errors may stay on its own page (with a button to start again) or end at home.
  const errorsOffered = () =>
    app.driver.executeScript(
      `return !!document.querySelector('tamorlink-sync-widget .sync-errors-button') || !!document.querySelector('.initial-sync-errors ion-item-group');`,
    );
  const startAgain = () =>
    app.driver.executeScript(
      `const button = document.querySelector('.initial-sync-again') ?? document.querySelector('tamorlink-sync-widget .sync-start-button');
       if (!button) return false;
       button.click();
       return true;`,
    );

  test('an HTML page for a document and a redirect for the confirmations are refused; the next run mends both', async () => {
    const dana = fake.data.users[0];
    app = await startHost({ name: 'odd-replies-sync' });
    await register(app, fake);
    // Confirmed and signed on this device before: it waits for its upload.
    const key = `${dana.id}_${fake.data.customerId}_confirmationRequests`;
    await inPage(app.driver, `${KV} await run('readwrite', (store) => store.put(args[1], args[0])); db.close(); return true;`, key, [CONFIRMED]);

    fake.script('clientsync/downloadFile', { status: 200, headers: { 'content-type': 'text/html' }, body: '<html><body>Please sign in to the network.</body></html>' });
    const elsewhere = 'https://other.tamor-sync.test/capsules/syncmanager/backend/ionicsync/syncConfirmations';
    fake.script('ionicsync/syncConfirmations', { status: 302, headers: { location: elsewhere } });
    await typeInto(app, 'email', dana.email);
    await typeInto(app, 'password', dana.password);
    await submit(app);
    await waitFor('the first run to end with errors', errorsOffered, { alive: app.running });

    // Neither the page nor the other host's answer was taken.
    const uploads = fake.requests('ionicsync/syncConfirmations');
    assert.deepEqual(uploads.map((request) => [request.method, request.header('host')?.split(':')[0]]), [['POST', 'sync.tamor-sync.test']]);
    assert.deepEqual([await documentFiles(app), await ownershipRows(app)], [[], []]);
    assert.deepEqual(await storedKey(app, key), [CONFIRMED]);
    assert.equal(dana.confirmationRequests[0].confirmationTimestamp, undefined);

    const runs = finished();
    await waitFor('a button to start again', startAgain, { alive: app.running });
    await waitFor('the second run to finish', async () => finished() > runs && (await widgetIdle()), { alive: app.running });

    assert.deepEqual(fake.requests('clientsync/downloadFile').map((request) => new Map(request.query).get('uuid')), ['handbook', 'handbook']);
    assert.deepEqual([await documentFiles(app), await ownershipRows(app)], [[sha256(HANDBOOK)], [sha256(HANDBOOK)]]);
    assert.deepEqual(
      fake.data.confirmedFiles.map(({ requestId, signature }) => [requestId, signature]),
      [[41, SIGNATURE]],
    );
  });

  test('a first run against the shapes a server may send: registration, confirmations and forms all succeed', async () => {
    await app?.stop();
    fake.reset();
    fake.data = otherShapes();
    const dana = fake.data.users[0];
    app = await startHost({ name: 'odd-replies-sync-shapes' });
    await register(app, fake);
    const key = `${dana.id}_${fake.data.customerId}_confirmationRequests`;
    await inPage(app.driver, `${KV} await run('readwrite', (store) => store.put(args[1], args[0])); db.close(); return true;`, key, [CONFIRMED]);

    // Moved for this request with method and body kept: the upload goes on to the other host.
    const elsewhere = 'https://other.tamor-sync.test/capsules/syncmanager/backend/ionicsync/syncConfirmations';
    fake.script('ionicsync/syncConfirmations', { status: 307, headers: { location: elsewhere } });
    await typeInto(app, 'email', dana.email);
    await typeInto(app, 'password', dana.password);
    await submit(app);
    await waitFor('the first run to finish', async () => finished() > 0 && (await widgetIdle()), { alive: app.running });

    assert.equal(await errorsOffered(), false);
    assert.equal((await storedKey(app, 'preRegisteredSyncDevice')).id, null);
    const uploads = fake.requests('ionicsync/syncConfirmations');
    assert.deepEqual(
      uploads.map((request) => [request.method, request.header('host')?.split(':')[0], JSON.parse(request.form.confirmedFiles).map(({ requestId, signature }) => [requestId, signature])]),
      [['POST', 'sync.tamor-sync.test', [[41, SIGNATURE]]], ['POST', 'other.tamor-sync.test', [[41, SIGNATURE]]]],
    );
    // Answered without a list: the delivered confirmation leaves the device's list.
    assert.deepEqual([fake.data.confirmedFiles.map(({ requestId }) => requestId), await storedKey(app, key)], [[41], []]);

    const [asked] = fake.requests('formclientsync/downloadForms').map((request) => JSON.parse(request.form.formsIds));
    assert.deepEqual(asked, [101, 102, 'F-103', '3f2c9a4e-8b1d-4c2a-9e7f-5a6b7c8d9e0f']);
    const forms = await storedKey(app, `${dana.id}_${fake.data.customerId}_forms`);
    assert.deepEqual(
      forms.map(({ id, version, deletedAt }) => [id, version, deletedAt ?? null]),
      [[101, 1, null], [101, 2, null], [102, 1, null], ['F-103', '1.1', null], ['3f2c9a4e-8b1d-4c2a-9e7f-5a6b7c8d9e0f', 2.5, null]],
    );
  });
});
