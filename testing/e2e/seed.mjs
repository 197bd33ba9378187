// Seeds the client's key-value store the way the client keeps it, then reloads the page, so a
// test can start from a logged-in user without a sync server.
import { OWN_ORIGIN, inPage } from './harness.mjs';

// Ionic Storage over localForage: one IndexedDB object store, values kept by structured clone.
// The client creates the store on start; wait for it instead of racing it. Page code after this
// snippet has `db` and `run(mode, (store) => request)`.
export const KV = `
  const open = () => new Promise((ok, fail) => {
    const request = indexedDB.open('_ionicstorage');
    request.onupgradeneeded = () => request.result.createObjectStore('_ionickv');
    request.onsuccess = () => ok(request.result);
    request.onerror = () => fail(request.error);
  });
  let db = await open();
  for (let tries = 0; !db.objectStoreNames.contains('_ionickv') && tries < 100; tries++) {
    db.close();
    await new Promise((resolve) => setTimeout(resolve, 50));
    db = await open();
  }
  const run = (mode, action) => new Promise((ok, fail) => {
    const tx = db.transaction('_ionickv', mode);
    const request = action(tx.objectStore('_ionickv'));
    tx.oncomplete = () => ok(request.result);
    tx.onerror = () => fail(tx.error);
  });`;

/** A user as the client stores it; `syncDevice` fields override the defaults. */
export function seededUser({ syncDevice = {}, ...fields } = {}) {
  return {
    id: 4711,
    name: 'Erika Muster',
    email: 'erika@tamor-sync.test',
    syncGroupName: 'Depot Nord',
    lang: 'en',
    customerId: 12,
    ...fields,
    // A closed port: whatever the client asks the server fails at once.
    syncDevice: { id: 3, customerId: 12, serverUrl: 'https://sync.tamor-sync.test:9', syncSecret: 'secret-1', ...syncDevice },
  };
}

/** An identity whose pages fill every menu group. */
export function seededIdentity() {
  return {
    pages: [
      { id: 'la', type: 'dailyla', title: { de: 'La-Dokumente', en: 'La-Documents' }, config: { path: 'dailyla/{usergroup}' } },
      { id: 'rk', type: 'routeknowledge', title: { de: 'Streckenkenntnis', en: 'Routeknowledge' } },
      { id: 'kn', type: 'knowledge', title: { de: 'Kenntnisse', en: 'Knowledge' } },
      { id: 'web-1', type: 'web', title: 'Intranet', config: { url: 'https://intranet.tamor-sync.test/', openWithSystemBrowser: false } },
    ],
    options: {
      enableDigitalOrder: true,
      enableGpsTracking: true,
      enableDriveAdvisory: true,
      enableForms: true,
      enableWorkFolders: true,
    },
  };
}

/** A user whose pages fill the menu and who may sign out, with its per-user keys as `seedAndReload` takes them. */
export function seededMenuUser() {
  const identity = seededIdentity();
  identity.options = { ...identity.options, multiUserSupportAvailable: true, multiUserSupportEnabled: true };
  return { user: seededUser({ syncDevice: { lastSyncTime: '2026-03-01T08:00:00Z' } }), perUser: { 'remote-identity': identity } };
}

/**
 * The page script that stores `args[0]` as the current user (nobody for null) with its customer
 * profile and, per user, the `args[1]` keys (name → value); it returns true. Dates travel as ISO
 * texts; `user.syncDevice.lastSyncTime` is stored as a Date again.
 */
export const SEED_USER = `${KV}
  const [user, perUser] = args;
  if (user?.syncDevice?.lastSyncTime) user.syncDevice.lastSyncTime = new Date(user.syncDevice.lastSyncTime);
  const scope = user ? user.id + '_' + user.customerId + '_' : null;
  const entries = [
    ['currentUser', user ?? undefined],
    ['customerProfile', user ? { customerId: user.customerId, name: 'Tamor Rail' } : undefined],
    ['knownUsers', user ? [user] : undefined],
    ...(scope ? Object.entries(perUser).map(([name, value]) => [scope + name, value]) : []),
  ];
  // One transaction: the client never sees a user without its profile.
  await run('readwrite', (store) =>
    entries.map(([key, value]) => (value === undefined ? store.delete(key) : store.put(value, key))).at(-1));
  db.close();
  return true;`;

/**
 * Stores `user` as the current user (nobody for null) with its customer profile and, per user,
 * the `perUser` keys (name → value, e.g. {'remote-identity': identity}); then opens `path`.
 */
export async function seedAndReload(app, user, { path = '/', perUser = {} } = {}) {
  const result = await inPage(app.driver, SEED_USER, user, perUser);
  if (result !== true) throw new Error(`seeding failed: ${JSON.stringify(result)}`);
  await app.driver.get(`${OWN_ORIGIN}${path}`);
}

/**
 * A device registered at the sync-server fake and personalised for the fake's user, as the client
 * keeps it after a login: the device identifier, the pre-registered device and the current user
 * without a last synchronisation. The fake learns the device (with `fakeDevice`'s fields) and the
 * user's credential.
 */
export async function seedPersonalizedDevice(app, fake, fakeUser, { deviceIdCode, secret, lang = 'de', fakeDevice = {} }) {
  fake.data.devices.push({ deviceId: 1, deviceIdCode, syncSecret: secret, userId: fakeUser.id, migrated: true, ...fakeDevice });
  fakeUser.syncSecret = secret;
  const device = { serverUrl: fake.serverHost, syncSecret: secret, registrationPassword: secret, migratedToLink5Device: true };
  const user = { id: fakeUser.id, name: `${fakeUser.firstName} ${fakeUser.lastName}`, email: fakeUser.email, syncGroupName: fakeUser.group, lang, customerId: 7, syncDevice: { id: 1, customerId: 7, ...device } };
  await inPage(
    app.driver,
    `${KV}
     const [user, device, deviceId] = args;
     await run('readwrite', (store) => {
       store.put(deviceId, 'deviceId');
       store.put(device, 'preRegisteredSyncDevice');
       store.put([user], 'knownUsers');
       store.put({ customerId: 7, name: 'Tamor Rail' }, 'customerProfile');
       return store.put(user, 'currentUser');
     });
     db.close();
     return true;`,
    user,
    device,
    deviceIdCode,
  );
}
