// What a new user meets at the login besides the straight path: a server address typed wrongly,
// a server that cannot be reached, fast typing, the language while the login is still on screen,
// the menu during the login, the profile choice after signing out, the way back from
// "New profile" and a device whose key is lost. The device speaks English; the profile German.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { OWN_ORIGIN, inPage, startHost, waitFor } from './harness.mjs';
import { address, click, fieldInput, fieldValues, loginAlert, profileRows, submit, typeInto, waitForAddress, signOut } from './login-steps.mjs';
import { KV } from './seed.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');

const REGISTRATION_PASSWORD = 'reg-Mq3z-e2e-Hn8';
const USER = {
  id: 5202,
  loginName: 'jonas.keller@tamor-sync.test',
  email: 'jonas.keller@tamor-sync.test',
  password: 'Zug-Begleiter-4',
  firstName: 'Jonas',
  lastName: 'Keller',
  group: 'crew-west',
  language: 'de',
};
const data = () => ({ registrationPassword: REGISTRATION_PASSWORD, customerId: 32, users: [{ ...USER }], devices: [] });
const english = { LANGUAGE: null, LC_ALL: null, LC_MESSAGES: null, LANG: 'en_US.UTF-8' };

const HOST_NAME_NOTE = 'Enter the host name of the server only, without "https://", port or path.';
const REGISTRATION_FAILED = 'An error occurred while registering the server';
const NOT_REACHED = 'The server could not be reached. Please check the server address and the network connection.';
const WRONG_CREDENTIALS = 'Invalid credentials - there is no known account. Please check your entered credentials.';

/** The note below the address field, the state of the button and the alert, as shown. */
const addressStep = (app) =>
  app.driver.executeScript(
    `return {
       note: document.querySelector('[data-error-for="server"]')?.innerText.trim() ?? null,
       disabled: document.querySelector('client-pages-login-form ion-button.login-submit')?.disabled ?? null,
       alert: document.querySelector('tamorlink-ui-components-alert-box')?.innerText.trim() ?? null,
     };`,
  );

async function closeAlert(app) {
  if (await loginAlert(app)) await click(app, 'tamorlink-ui-components-alert-box .alert-box-close');
}

/** Types as a fast typist does: one key every 15 ms, through the keyboard. */
async function typeFast(app, name, text) {
  await typeInto(app, name, '');
  const input = await app.driver.findElement(fieldInput(name));
  await input.click();
  const keys = app.driver.actions({ async: true });
  for (const key of text) keys.sendKeys(key).pause(15);
  await keys.perform();
}

describe('a wrong server address', { timeout: 300_000 }, () => {
  let fake;
  let app;

  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ data: data(), actions: allActions, port: 443 });
    app = await startHost({ name: 'login-wrong-address', env: english });
    await waitForAddress(app, '/login/server');
    await typeInto(app, 'registrationPassword', REGISTRATION_PASSWORD);
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  for (const typed of [`https://${'sync.tamor-sync.test'}`, 'sync.tamor-sync.test:443', 'sync.tamor-sync.test/backend', 'crew@sync.tamor-sync.test']) {
    test(`"${typed}" is pointed out while typing and cannot be sent`, async () => {
      await typeInto(app, 'server', typed);
      const shown = await waitFor('the host-name note', async () => {
        const step = await addressStep(app);
        return step.note ? step : false;
      }, { alive: app.running });
      assert.deepEqual(shown, { note: HOST_NAME_NOTE, disabled: true, alert: null });
    });
  }

  for (const [kind, typed] of [
    ['a host outside the permitted domains', 'sync.example.org'],
    ['a host without a name entry', 'nowhere.tamor-sync.test'],
  ]) {
    test(`${kind} is a server not reached, not wrong credentials`, async () => {
      await closeAlert(app);
      await typeInto(app, 'server', typed);
      await submit(app);
      const shown = await waitFor('the registration alert', async () => (await loginAlert(app)) ?? false, { alive: app.running });
      assert.match(shown, new RegExp(REGISTRATION_FAILED));
      assert.ok(shown.includes(NOT_REACHED), shown);
      assert.ok(!shown.includes(WRONG_CREDENTIALS), shown);
      assert.equal(await address(app), '/login/server');
    });
  }

  test('none of them sent a request to the server', () => {
    assert.deepEqual(fake.requests(), []);
  });

  test('a server that refuses the connection is a server not reached', async () => {
    await fake.close();
    fake = undefined;
    await closeAlert(app);
    await typeInto(app, 'server', 'sync.tamor-sync.test');
    await submit(app);
    const shown = await waitFor('the registration alert', async () => (await loginAlert(app)) ?? false, { alive: app.running });
    assert.ok(shown.includes(NOT_REACHED), shown);
    await app.screenshot('login-server-not-reached.png');
  });

  test('a rejection by the server keeps the credentials text', async () => {
    fake = await startSyncFake({ data: data(), actions: allActions, port: 443 });
    await closeAlert(app);
    await typeInto(app, 'registrationPassword', 'not-the-password');
    await submit(app);
    const shown = await waitFor('the registration alert', async () => (await loginAlert(app)) ?? false, { alive: app.running });
    assert.ok(shown.includes(WRONG_CREDENTIALS), shown);
    assert.equal(fake.requests('syncregisterng/checkPassword').length, 1);
  });

  test('an address typed at 15 ms a key arrives whole and registers', async () => {
    await closeAlert(app);
    await typeFast(app, 'server', 'sync.tamor-sync.test');
    await typeInto(app, 'registrationPassword', REGISTRATION_PASSWORD);
    assert.deepEqual(await fieldValues(app, ['server']), ['sync.tamor-sync.test']);
    await submit(app);
    await waitForAddress(app, '/login/user');
    assert.equal(fake.data.devices.length, 1);
  });
});

describe('a German profile on an English device', { timeout: 300_000 }, () => {
  let fake;
  let app;

  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ data: data(), actions: allActions, port: 443 });
    // The first synchronisation is a journey of its own (sync-run.test.mjs): held back here, the
    // user stays on its page.
    fake.script('clientsync/preSync', { json: { success: false, backendError: 'Not now' } }, { times: Infinity });
    app = await startHost({ name: 'login-languages', env: english });
    await waitForAddress(app, '/login/server');
    await typeInto(app, 'server', fake.hostName);
    await typeInto(app, 'registrationPassword', REGISTRATION_PASSWORD);
    await submit(app);
    await waitForAddress(app, '/login/user');
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  test('the login stays English and shows no menu until the next page, which speaks German', async () => {
    // Every change of the page is noted with where the frame is, its language, the login heading and the menu.
    await app.driver.executeScript(`
      const seen = (window.__seenDuringLogin = []);
      const note = () => seen.push({
        path: location.pathname,
        lang: document.documentElement.lang,
        heading: document.querySelector('client-pages-login-page h1')?.textContent.trim() ?? null,
        menu: !!document.querySelector('tamorlink-ui-components-side-menu'),
      });
      note();
      new MutationObserver(note).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });`);
    await typeInto(app, 'email', USER.email);
    await typeInto(app, 'password', USER.password);
    await submit(app);
    // A few pictures of the way, for whoever looks at a failure.
    for (let shot = 0; shot < 6 && (await address(app)) !== '/initial-sync'; shot++) await app.screenshot(`login-languages-${shot}.png`);
    await waitForAddress(app, '/initial-sync');
    await waitFor('the German interface', async () => (await app.driver.executeScript('return document.documentElement.lang')) === 'de', { alive: app.running });

    const seen = await app.driver.executeScript('return window.__seenDuringLogin;');
    const onLogin = seen.filter((entry) => entry.path.startsWith('/login'));
    assert.ok(onLogin.length > 0);
    assert.deepEqual([...new Set(onLogin.map((entry) => `${entry.lang} ${entry.heading}`))], ['en Log in with user account']);
    assert.deepEqual(seen.filter((entry) => entry.menu), []);
  });

  test('after signing out the profile choice speaks the device language', async () => {
    // The first synchronisation would bring the identity that offers signing out; store it and reload.
    await inPage(
      app.driver,
      `${KV}
       const identity = { pages: [], options: { multiUserSupportAvailable: true, multiUserSupportEnabled: true } };
       await run('readwrite', (store) => store.put(identity, args[0] + '_' + args[1] + '_remote-identity'));`,
      USER.id,
      data().customerId,
    );
    await app.driver.get(`${OWN_ORIGIN}/`);
    await waitForAddress(app, '/initial-sync');
    await signOut(app);
    assert.deepEqual(await profileRows(app), [`JK Jonas Keller ${USER.email}`, 'New profile']);
    const shown = await app.driver.executeScript(
      `return [document.documentElement.lang, document.querySelector('client-pages-login-user-selection h1')?.textContent.trim()];`,
    );
    assert.deepEqual(shown, ['en', 'Select profile and log in']);
  });

  test('"New profile" leads to an empty login and back to the profiles', async () => {
    const rows = await profileRows(app);
    await click(app, `client-pages-user-selection-list-item:nth-of-type(${rows.length}) ion-item`);
    await waitForAddress(app, '/login/user?email=');
    assert.deepEqual(await fieldValues(app, ['email', 'password']), ['', '']);

    await click(app, 'ion-button.login-back-button');
    await waitForAddress(app, '/login/selection');
    assert.deepEqual(await profileRows(app), [`JK Jonas Keller ${USER.email}`, 'New profile']);
  });

  test('a device whose key is gone offers the reset instead of loading for ever, and the reset starts afresh', async () => {
    // The stored registration and users stay, protected by a key the webview no longer has.
    const deleted = await inPage(
      app.driver,
      `return await new Promise((ok) => {
         const request = indexedDB.deleteDatabase('tamorlink-device-key');
         request.onsuccess = () => ok('deleted');
         request.onerror = () => ok('failed');
         request.onblocked = () => ok('blocked');
       });`,
    );
    assert.equal(deleted, 'deleted');
    await app.driver.get(`${OWN_ORIGIN}/`);

    await click(app, 'client-root .startup-reset');
    await click(app, 'ion-alert button.confirm-button');
    await waitForAddress(app, '/login/server');
    assert.deepEqual(await fieldValues(app, ['server', 'registrationPassword']), ['', '']);
  });
});
