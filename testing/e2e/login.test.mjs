// The first journey of a crew member, in the real program against the sync-server fake:
// register the device, log in, stay logged in across a restart, sign out, pick the profile again
// after a restart and log in with the stored registration. The server address is typed as a
// person types it, a bare host name, so the fake listens on 443.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile, readdir } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { inPage, startHost, waitFor } from './harness.mjs';
import { address, click, fieldValues, loginAlert, profileRows, quit, submit, typeInto, waitForAddress, signOut } from './login-steps.mjs';
import { KV } from './seed.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');

const REGISTRATION_PASSWORD = 'reg-Kx7q-e2e-Wd4';
const USER = {
  id: 5101,
  loginName: 'lena.berg@tamor-sync.test',
  email: 'lena.berg@tamor-sync.test',
  password: 'Lok-Fuehrerin-9',
  firstName: 'Lena',
  lastName: 'Berg',
  group: 'crew-east',
  language: 'en',
};

const data = () => ({ registrationPassword: REGISTRATION_PASSWORD, customerId: 31, users: [{ ...USER }], devices: [] });

async function filesBelow(folder) {
  const found = [];
  for (const entry of await readdir(folder, { withFileTypes: true, recursive: true })) {
    if (entry.isFile()) found.push(join(entry.parentPath ?? entry.path, entry.name));
  }
  return found;
}

/** The files below `folder` that hold `text` as UTF-8 or as UTF-16 (how WebKit may keep strings). */
async function filesHolding(folder, text) {
  const needles = [Buffer.from(text, 'utf8'), Buffer.from(text, 'utf16le')];
  const holding = [];
  for (const path of await filesBelow(folder)) {
    const bytes = await readFile(path).catch(() => null);
    if (bytes && needles.some((needle) => bytes.includes(needle))) holding.push(path);
  }
  return holding;
}

describe('the login journey', { timeout: 300_000 }, () => {
  let fake;
  let app;
  let root;

  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ data: data(), actions: allActions, port: 443 });
    // The first synchronisation is a journey of its own (sync-run.test.mjs): here the server
    // holds it back, so the user stays on its page.
    fake.script('clientsync/preSync', { json: { success: false, backendError: 'Not now' } }, { times: Infinity });
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  test('a fresh device registers with a bare host name and moves on to the user login', async () => {
    app = await startHost({ name: 'login-first' });
    root = app.dirs.root;
    await waitForAddress(app, '/login/server');

    await typeInto(app, 'server', `  ${fake.hostName} `);
    await typeInto(app, 'registrationPassword', REGISTRATION_PASSWORD);
    await submit(app);

    await waitForAddress(app, '/login/user');
    const [registration] = fake.requests('syncregisterng/preRegisterDevice');
    assert.equal(registration.form.password, REGISTRATION_PASSWORD);
    assert.equal(fake.data.devices.length, 1);
  });

  test('a wrong password shows the alert and keeps what was typed', async () => {
    await typeInto(app, 'email', USER.email);
    await typeInto(app, 'password', 'not-the-password');
    await submit(app);

    const shown = await waitFor('the login alert', async () => (await loginAlert(app)) ?? false, { alive: app.running });
    assert.match(shown, /An error occurred while logging in/);
    assert.match(shown, /Invalid credentials - there is no known account\./);
    assert.deepEqual(await fieldValues(app, ['email', 'password']), [USER.email, 'not-the-password']);
    assert.equal(await address(app), '/login/user');
    await app.screenshot('login-wrong-password.png');
  });

  test('the right password logs in and leads to the initial synchronisation', async () => {
    await typeInto(app, 'password', USER.password);
    await submit(app);
    await waitForAddress(app, '/initial-sync');
    assert.equal(await loginAlert(app), null);
  });

  test('the webview keeps neither the device credential nor the registration password in clear', async () => {
    const syncSecret = fake.data.devices[0].syncSecret;
    assert.match(syncSecret, /^[0-9a-f]{16,}$/);
    // Written through by the client; give WebKit's storage a moment to reach the disk.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    // The stored user proves the right files are read: its address is kept in clear.
    assert.notDeepEqual(await filesHolding(root, USER.email), []);
    assert.deepEqual(await filesHolding(root, syncSecret), []);
    assert.deepEqual(await filesHolding(root, REGISTRATION_PASSWORD), []);
  });

  test('a restart keeps the user logged in', async () => {
    // The server allows several users on this device; the first synchronisation would bring
    // this, which is not part of this journey.
    const stored = await inPage(
      app.driver,
      `${KV}
       const user = await run('readonly', (store) => store.get('currentUser'));
       const customer = await run('readonly', (store) => store.get('customerProfile'));
       const identity = { pages: [], options: { multiUserSupportAvailable: true, multiUserSupportEnabled: true } };
       await run('readwrite', (store) => store.put(identity, user.id + '_' + customer.customerId + '_remote-identity'));
       return { id: user.id, email: user.email, customerId: customer.customerId };`,
    );
    assert.deepEqual(stored, { id: USER.id, email: USER.email, customerId: 31 });
    await quit(app);
    app = await startHost({ name: 'login-restarted', root });
    await waitForAddress(app, '/initial-sync');
  });

  test('signing out in the settings leads to the profile choice', async () => {
    // The frame keeps a user on the first synchronisation; go to the settings the way the
    // browser history would.
    await signOut(app);
    assert.deepEqual(await profileRows(app), [`LB Lena Berg ${USER.email}`, 'New profile']);
    await app.screenshot('login-profile-choice.png');
  });

  test('after a restart the profile opens the login with its address, and the stored registration logs in', async () => {
    await quit(app);
    app = await startHost({ name: 'login-second', root });
    await waitForAddress(app, '/login/selection');
    assert.deepEqual(await profileRows(app), [`LB Lena Berg ${USER.email}`, 'New profile']);

    // Once, under load, a click right after the start opened nothing: a person clicks again.
    const login = `/login/user?email=${USER.email}`;
    for (let attempt = 1; ; attempt++) {
      await click(app, 'client-pages-user-selection-list-item ion-item');
      const opened = await waitFor(`the address ${login}`, async () => (await address(app)) === login, { alive: app.running, limitMs: 10_000 }).catch(
        (error) => {
          if (attempt === 3) throw error;
          return false;
        },
      );
      if (opened) break;
    }
    await waitFor('the address to be filled in', async () => (await fieldValues(app, ['email']))[0] === USER.email, { alive: app.running });
    assert.deepEqual(await fieldValues(app, ['email', 'password']), [USER.email, '']);

    // The login sends the registration's credential, read back from its protected record.
    await typeInto(app, 'password', USER.password);
    await submit(app);
    await waitForAddress(app, '/initial-sync');
    const logins = fake.requests('syncpersonalization/login');
    assert.equal(logins.at(-1).form.registrationPassword, fake.data.devices[0].syncSecret);
  });
});
