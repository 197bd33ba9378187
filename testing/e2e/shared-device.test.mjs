// Two crew members on one device, in the real program against the sync-server fake: one of them
// has stayed away past the server's limit. When the other signs out, the profile choice lists only
// the one who stays, and the other's documents, ownership rows and keys are gone; a document both
// used stays for the one who remains. A third, away for 20 of the 30 days, is listed with the notice.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readdir } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { demoHomeDocuments } from '../sync-fake/demo-documents.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { documentSeam } from './document-seam.mjs';
import { OWN_ORIGIN, inPage, startHost } from './harness.mjs';
import { profileRows, signOut, waitForAddress } from './login-steps.mjs';
import { KV, seededUser } from './seed.mjs';

const run = promisify(execFile);
const DEVICE = { deviceIdCode: 'device-shared', syncSecret: 'secret-1' };
const erika = { userId: 4711, customerId: 12 };
const otto = { userId: 4712, customerId: 12 };
const DAY_MS = 86_400_000;

const identity = { pages: [], options: { multiUserSupportAvailable: true, multiUserSupportEnabled: true, daysUntilUserIsConsideredInactive: 30 } };

async function rowsOnDisk(app) {
  const db = join(app.dirs.appData, 'databases', 'tamorlink-ownerships.db');
  const { stdout } = await run('sqlite3', ['-readonly', db, 'SELECT checksum, scope, usage_count FROM document_ownership ORDER BY checksum, scope']);
  return stdout.trim() === '' ? [] : stdout.trim().split('\n').map((line) => line.split('|'));
}

const storedKeys = (app) => inPage(app.driver, `${KV} const keys = await run('readonly', (store) => store.getAllKeys()); db.close(); return keys.sort();`);

describe('a device shared by two crew members', { timeout: 300_000 }, () => {
  let fake;
  let app;
  let documents;
  const item = (uuid) => ({
    checksum: documents[uuid].checksum,
    url: `${fake.actionUrl('clientsync/downloadFile')}?syncDeviceIdCode=${DEVICE.deviceIdCode}&syncSecret=${DEVICE.syncSecret}&uuid=${uuid}`,
  });

  before(async () => {
    const home = await demoHomeDocuments();
    documents = home.documents;
    fake = await startSyncFake({
      port: 443,
      data: { ...demoData(), ...home, devices: [{ deviceId: 1, ...DEVICE }] },
      actions: allActions,
    });
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  test('signing out drops the profile that stayed away too long, with its documents and keys', async () => {
    app = await startHost({ name: 'shared-device' });
    await waitForAddress(app, '/login/server');
    const current = seededUser({ syncDevice: { serverUrl: fake.serverHost, lastSyncTime: new Date().toISOString() } });
    const away = {
      ...seededUser({ syncDevice: { serverUrl: fake.serverHost } }),
      id: otto.userId,
      name: 'Otto Fern',
      email: 'otto@tamor-sync.test',
      lastLoginAt: new Date(Date.now() - 45 * DAY_MS).toISOString(),
    };
    const warnedLogin = new Date(Date.now() - 20 * DAY_MS);
    const warned = { ...away, id: 4713, name: 'Wanda Maier', email: 'wanda@tamor-sync.test', lastLoginAt: warnedLogin.toISOString() };
    const deletion = new Date(warnedLogin);
    deletion.setDate(deletion.getDate() + 30);
    const shownDate = [deletion.getDate(), deletion.getMonth() + 1].map((part) => String(part).padStart(2, '0')).join('.') + `.${deletion.getFullYear()}`;
    const seeded = await inPage(
      app.driver,
      `${KV}
       const [current, away, warned, identity] = args;
       current.syncDevice.lastSyncTime = new Date(current.syncDevice.lastSyncTime);
       const entries = [
         ['currentUser', current],
         ['customerProfile', { customerId: 12, name: 'Tamor Rail' }],
         ['knownUsers', [away, warned]],
         ['4713_12_remote-identity', identity],
         ['4711_12_remote-identity', identity],
         ['4712_12_remote-identity', identity],
         ['4712_12_favorites', ['kept only for Otto']],
       ];
       await run('readwrite', (store) => entries.map(([key, value]) => store.put(value, key)).at(-1));
       db.close();
       return true;`,
      current,
      away,
      warned,
      identity,
    );
    assert.equal(seeded, true);
    await app.driver.get(`${OWN_ORIGIN}/home`);
    await waitForAddress(app, '/home');

    for (const [profile, uuid] of [[otto, 'news-north'], [otto, 'logo'], [erika, 'logo']]) {
      assert.equal(await documentSeam(app, 'download', profile, item(uuid)), null);
    }
    assert.equal((await rowsOnDisk(app)).length, 3);

    await signOut(app);

    assert.deepEqual(await profileRows(app), [
      `WM Wanda Maier wanda@tamor-sync.test This profile will be deleted automatically on ${shownDate}.`,
      'EM Erika Muster erika@tamor-sync.test',
      'New profile',
    ]);
    assert.deepEqual(await rowsOnDisk(app), [[documents.logo.checksum, '4711_12', '1']]);
    assert.deepEqual((await readdir(join(app.dirs.appData, 'data'))).sort(), [documents.logo.checksum]);
    const keys = await storedKeys(app);
    assert.deepEqual(keys.filter((key) => key.startsWith('4712_')), []);
    assert.ok(keys.includes('4711_12_remote-identity'), keys.join(', '));
    await app.screenshot('shared-device-profile-choice.png');
  });
});
