// The settings area in the real program against the sync-server fake: the menu, about with the
// licence viewer, the language change (refused, then accepted during the run at start: German from
// then on), full screen
// across a restart, the removal of seeded favourites, and the wipe of the device, refused and accepted.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readdir } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { ok, startSyncFake } from '../sync-fake/sync-fake.mjs';
import { OWN_ORIGIN, inPage, startHost, waitFor } from './harness.mjs';
import { address, quit, submit, typeInto, waitForAddress } from './login-steps.mjs';
import { KV } from './seed.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
const FRESH_DATABASE = /^databases(\/tamorlink-ownerships\.db(-wal|-shm|-journal)?)?$/;

const storedValue = (app, key) => inPage(app.driver, `${KV} const value = await run('readonly', (store) => store.get(args[0])); db.close(); return value ?? null;`, key);
const storedKeys = (app) => inPage(app.driver, `${KV} const keys = await run('readonly', (store) => store.getAllKeys()); db.close(); return keys.sort();`);
const readKey = (app, key) => inPage(app.driver, `${KV} const value = await run('readonly', (store) => store.get(args[0])); db.close(); return value ?? null;`, key);
const writeKey = (app, key, value) =>
  inPage(app.driver, `${KV} await run('readwrite', (store) => store.put(args[1], args[0])); db.close(); return true;`, key, value);

const settled = (app, path) =>
  waitFor(`the address ${path}`, async () => ((await address(app)).startsWith(path) ? true : false), { alive: app.running });
const text = (app, css) => app.driver.executeScript(`return document.querySelector(arguments[0])?.textContent.replace(/\\s+/g, ' ').trim() ?? null;`, css);
const clickCss = (app, css) =>
  waitFor(`${css} to take a click`, () => app.driver.executeScript(`const e = document.querySelector(arguments[0]); if (!e) return false; e.click(); return true;`, css), {
    alive: app.running,
  });
const menuItem = (key) => `client-pages-settings-page ion-item[data-title-key="${key}"]`;

/** Answers the shown alert whose message matches with the role of its button ("confirm" or "cancel"). */
const answerAlert = (app, pattern, role = 'confirm') =>
  waitFor(
    `an alert ${pattern}`,
    () =>
      app.driver.executeAsyncScript(
        `const [source, role, done] = arguments;
         const alert = [...document.querySelectorAll('ion-alert:not(.overlay-hidden)')].find((a) =>
           new RegExp(source).test(a.querySelector('.alert-message')?.innerText.trim() ?? ''));
         if (!alert) return done(false);
         alert.dismiss(undefined, role).then((closed) => done(closed), () => done(false));`,
        pattern.source,
        role,
      ),
    { alive: app.running },
  );

const toastShown = (app, header) =>
  waitFor(`the toast ${header}`, () => app.driver.executeScript(`return [...document.querySelectorAll('ion-toast')].some((t) => t.header === arguments[0]);`, header), {
    alive: app.running,
  });

async function chooseLanguage(app, label) {
  // Locked while the last change is still being sent.
  await waitFor('the language select', () => app.driver.executeScript(`const s = document.querySelector('ion-select.language-select'); return !!s && !s.disabled;`));
  await clickCss(app, 'ion-select.language-select');
  await waitFor(`the language option ${label}`, () =>
    app.driver.executeScript(
      `const option = [...document.querySelectorAll('ion-alert button.alert-radio-button')].find((b) => b.innerText.trim() === arguments[0]);
       if (!option) return false; option.click(); return true;`,
      label,
    ),
  );
  await waitFor('the Ok button', () =>
    app.driver.executeScript(
      `const alert = document.querySelector('ion-alert.select-alert:not(.overlay-hidden)');
       const ok = alert && [...alert.querySelectorAll('button.alert-button')].find((b) => b.innerText.trim() === 'Ok');
       if (!ok) return false; ok.click(); return true;`,
    ),
  );
}

describe('the settings area', { timeout: 400_000 }, () => {
  let fake;
  let app;
  const demo = () => fake.data.users[0];
  let scope;

  before(async () => {
    await promisify(execFile)(setupScript);
    const data = demoData();
    data.users[0].language = 'en';
    fake = await startSyncFake({ data, actions: allActions, port: 443 });
    app = await startHost({ name: 'settings' });
    await waitForAddress(app, '/login/server');
    await typeInto(app, 'server', fake.hostName);
    await typeInto(app, 'registrationPassword', fake.data.registrationPassword);
    await submit(app);
    await waitForAddress(app, '/login/user');
    await typeInto(app, 'email', demo().email);
    await typeInto(app, 'password', demo().password);
    await submit(app);
    await settled(app, '/home');
    const user = await readKey(app, 'currentUser');
    scope = `${user.id}_${user.customerId}_`;
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  test('the menu lists its entries in order, and about shows version, build and the licences', async () => {
    await clickCss(app, 'tamorlink-ui-components-side-menu-footer ion-item, tamorlink-ui-components-side-menu-footer ion-button');
    await settled(app, '/settings');
    const keys = await waitFor('the settings menu', () =>
      app.driver.executeScript(`const k = [...document.querySelectorAll('client-pages-settings-page ion-item[data-title-key]')].map((i) => i.dataset.titleKey); return k.length ? k : false;`),
    );
    assert.deepEqual(keys.filter((key) => key !== 'pageHeader.subscribeKnowledge' && key !== 'pageHeader.logout'), [
      'pageHeader.syncReports',
      'pageHeader.cleanupSystem',
      'pageHeader.userSettings',
      'pageHeader.changePassword',
      'pageHeader.help',
      'pageHeader.about',
      'closeApp.title',
    ]);

    await clickCss(app, menuItem('pageHeader.about'));
    await settled(app, '/settings/about');
    await waitFor('the version line', async () => (await text(app, '.about-version .version-line')) === 'Tamor|Link Version: 1.1.2');
    assert.equal(await text(app, '.about-version .build-line'), 'Build: 63');
    assert.equal(await app.driver.executeScript(`return document.querySelector('${menuItem('pageHeader.about')}').classList.contains('active');`), true);

    await clickCss(app, '.about-licenses');
    await settled(app, '/settings/licenses');
    const all = await waitFor('the package list', () => app.driver.executeScript(`const n = document.querySelectorAll('ion-item.license-package').length; return n > 10 ? n : false;`));
    await app.driver.executeScript(
      `const input = document.querySelector('input.license-search'); input.value = 'socket.io'; input.dispatchEvent(new Event('input', { bubbles: true }));`,
    );
    const found = await waitFor('the search result', () =>
      app.driver.executeScript(`const ids = [...document.querySelectorAll('ion-item.license-package')].map((i) => i.dataset.id); return ids.length < arguments[0] ? ids : false;`, all),
    );
    assert.ok(found.length > 0 && found.every((id) => id.includes('socket.io')), found.join(' '));
    await app.driver.executeScript(
      `const select = document.querySelector('select.license-filter'); select.value = 'MIT'; select.dispatchEvent(new Event('change', { bubbles: true }));`,
    );
    await clickCss(app, `ion-item.license-package[data-id^="socket.io-client@"]`);
    await waitFor('the detail', async () => (await text(app, '.detail-name')) === 'socket.io-client');
    assert.equal(await text(app, '.detail-license'), 'MIT');
    assert.match(await text(app, '.detail-license-text'), /Permission is hereby granted/);
    await app.screenshot('settings-licenses.png');

    await clickCss(app, 'ion-button.license-back');
    await settled(app, '/settings/about');
  });

  test('a refused language change keeps English; an accepted one turns the interface German after the run', async () => {
    // The run at start ends only once the accepted change has reached the server: it read the
    // user's language before, so the interface turns German only through a run after it.
    const accepted = fake.requests('syncusersettings/changeLanguage').length + 2;
    fake.script('clientsync/finished', async () => {
      await fake.waitForRequests('syncusersettings/changeLanguage', accepted);
      return ok('ok');
    });
    await app.driver.get(`${OWN_ORIGIN}/settings/user-settings`);
    await settled(app, '/settings/user-settings');
    fake.script('syncusersettings/changeLanguage', { json: { success: false, backendError: 'no' } });
    await chooseLanguage(app, 'Deutsch');
    await toastShown(app, 'Language could not be changed.');
    await waitFor('the select back on English', () => app.driver.executeScript(`return document.querySelector('ion-select.language-select').value === 'en';`));
    await chooseLanguage(app, 'Deutsch');
    await toastShown(app, 'Die Sprache wurde erfolgreich geändert. Die Synchronisierung wurde gestartet.');
    assert.equal(fake.requests('syncusersettings/changeLanguage').at(-1).form.languageCode, 'de');
    await waitFor('the German interface', () => app.driver.executeScript(`return document.documentElement.lang === 'de';`), { alive: app.running });
  });

  test('full screen switched off stays off across a restart', async () => {
    await clickCss(app, menuItem('pageHeader.userSettings'));
    await settled(app, '/settings/user-settings');
    await clickCss(app, '.fullscreen-item ion-toggle');
    await waitFor('the window out of full screen', async () => (await app.invoke('plugin:window|is_fullscreen', { label: 'main' })).value === false);
    await quit(app);
    app = await startHost({ name: 'settings-restart', root: app.dirs.root });
    await settled(app, '/');
    await app.driver.get(`${OWN_ORIGIN}/settings/user-settings`);
    await waitFor('the switch off', () => app.driver.executeScript(`const t = document.querySelector('.fullscreen-item ion-toggle'); return !!t && t.checked === false;`));
    assert.equal((await app.invoke('plugin:window|is_fullscreen', { label: 'main' })).value, false);
  });

  test('seeded favourites are counted and removed', async () => {
    await writeKey(app, `${scope}favorites`, ['file-1', 'file-2', 'file-3']);
    await app.driver.get(`${OWN_ORIGIN}/settings/cleanup-system`);
    await waitFor('three favourites', async () => (await text(app, '[data-count="favorites"] .cleanup-count-value')) === '3');
    await clickCss(app, '[data-box="favorites"] ion-button');
    await answerAlert(app, /^Dadurch werden alle selbst markierten Favoriten/);
    await waitFor('no favourites', async () => (await text(app, '[data-count="favorites"] .cleanup-count-value')) === '0');
    assert.deepEqual(await readKey(app, `${scope}favorites`), []);
    assert.equal(await app.driver.executeScript(`return document.querySelector('[data-box="favorites"] ion-button').disabled;`), true);
  });

  test('a refused wipe deletes nothing; an accepted one leads to the registration with nothing left', async () => {
    const keysBefore = await storedKeys(app);
    const deviceId = await storedValue(app, 'deviceId');
    assert.ok(deviceId);
    const filesBefore = (await readdir(app.dirs.appData, { recursive: true })).sort();
    fake.script('syncregisterng/dePersonalizeDevice', { json: { success: true, result: 'ok' } });
    await clickCss(app, '[data-box="everything"] ion-button');
    await answerAlert(app, /^Dadurch werden alle lokal gespeicherten/);
    await answerAlert(app, /^Das Gerät konnte nicht depersonalisiert werden/);
    assert.deepEqual(await storedKeys(app), keysBefore);
    assert.deepEqual((await readdir(app.dirs.appData, { recursive: true })).sort(), filesBefore);

    const secret = fake.data.devices[0]?.syncSecret;
    await clickCss(app, '[data-box="everything"] ion-button');
    await answerAlert(app, /^Dadurch werden alle lokal gespeicherten/);
    await waitForAddress(app, '/login/server');
    const asked = fake.requests('syncregisterng/dePersonalizeDevice');
    assert.equal(asked.length, 2);
    assert.deepEqual(Object.keys(asked[1].form), ['syncSecret']);
    if (secret) assert.equal(asked[1].form.syncSecret, secret);

    const left = (await readdir(app.dirs.appData, { recursive: true })).filter((entry) => !FRESH_DATABASE.test(entry));
    assert.deepEqual(left, []);
    const keys = await storedKeys(app);
    assert.ok(!keys.some((key) => key.startsWith(scope)), keys.join(' '));
    assert.ok(!keys.includes('currentUser') && !keys.includes('preRegisteredSyncDevice'), keys.join(' '));
    // The device keeps its identifier: the fresh start copies it again from the webview's own storage.
    assert.equal(await waitFor('the device id noted again', () => storedValue(app, 'deviceId')), deviceId);
  });
});
