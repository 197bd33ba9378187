// The synchronisation run in the real program against the sync-server fake: the first run after
// a login brings the demo identity and leads home; a failed pre-synchronisation keeps the user on
// the first synchronisation; a stolen device wipes itself; an ordered depersonalisation keeps the
// registration and offers the login.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readdir } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { withHomeData } from '../sync-fake/demo-documents.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { OWN_ORIGIN, inPage, startHost, waitFor } from './harness.mjs';
import { address, click, profileRows, quit, registerAndLogIn as logIn, submit, typeInto, waitForAddress, signOut } from './login-steps.mjs';
import { KV, seedPersonalizedDevice } from './seed.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');

const DEVICE_ID = 'e2e-sync-device-1';
const SECRET = 'e2e-sync-secret-5f1c';

/** The keys of the client's key-value store. */
const storedKeys = (app) => inPage(app.driver, `${KV} const keys = await run('readonly', (store) => store.getAllKeys()); db.close(); return keys.sort();`);

const readKey = (app, key) => inPage(app.driver, `${KV} const value = await run('readonly', (store) => store.get(args[0])); db.close(); return value ?? null;`, key);

/** Where the client is once it settled on a page of the given path. */
const settledOn = async (app, path) => {
  let last;
  return waitFor(`the address ${path}`, async () => ((last = await address(app)).startsWith(path) ? last : false), { alive: app.running }).catch(async (error) => {
    const view = await app.driver.executeScript('return document.body?.innerText?.slice(0, 300);').catch(() => null);
    error.message += ` (on ${last}: ${JSON.stringify(view)})`;
    throw error;
  });
};

/** The labels of the side menu's entries. */
const menuEntries = (app) =>
  app.driver.executeScript(
    `return [...document.querySelectorAll('tamorlink-ui-components-side-menu-items .scroll-area ion-label')].map((l) => l.textContent.trim());`,
  );

// The client that starts after a wipe opens its ownership database anew: that is all it may find.
const FRESH_DATABASE = /^databases(\/tamorlink-ownerships\.db(-wal|-shm|-journal)?)?$/;

/** What is left in the application data folder besides the fresh ownership database. */
const leftInAppData = async (app) => (await readdir(app.dirs.appData, { recursive: true })).filter((entry) => !FRESH_DATABASE.test(entry)).sort();

describe('the synchronisation run', { timeout: 300_000 }, () => {
  let fake;
  let app;
  const dana = () => fake.data.users[0];

  /** A device registered at the fake and personalised for Dana, as the client keeps it after a login. */
  /** Registration and Dana's login typed into the program, as a person does. */
  const registerAndLogIn = () => logIn(app, fake, dana());

  /** `scripts` runs after the fake forgot the requests of the start, so its scripts stay. */
  async function startPersonalized(name, { files = {}, device = {}, scripts = () => {} } = {}) {
    app = await startHost({ name, files });
    // The client has stored its own device identifier by then, so the seed below is not overwritten.
    await waitForAddress(app, '/login/server');
    await seedPersonalizedDevice(app, fake, dana(), { deviceIdCode: DEVICE_ID, secret: SECRET, fakeDevice: device });
    fake.reset();
    scripts();
    // Opened at the first synchronisation's page, so that leaving it shows the run has ended.
    await app.driver.get(`${OWN_ORIGIN}/initial-sync`);
  }

  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ data: demoData(), actions: allActions, port: 443 });
  });
  beforeEach(async () => {
    await app?.stop();
    app = undefined;
    fake.data = demoData();
    fake.reset();
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  test('after the login the first run brings the demo identity, and the frame moves home for good', async () => {
    app = await startHost({ name: 'sync-run-login' });
    await registerAndLogIn();

    await settledOn(app, '/home');
    const RUN = ['syncregisterng/checkStolen', 'clientsync/preSync', 'tamorlinkclient/getConfig', 'ionicsync/syncConfirmations', 'clientsync/finished'];
    const asked = fake.requests().map((request) => request.name).filter((name) => RUN.includes(name));
    assert.deepEqual(asked, RUN);
    const [finished] = fake.requests('clientsync/finished');
    assert.equal(finished.form.syncSecret, fake.data.devices[0].syncSecret);
    const entries = await waitFor('the demo pages in the menu', async () => {
      const shown = await menuEntries(app);
      return shown.includes('Tägliche La') ? shown : false;
    }, { alive: app.running });
    assert.ok(entries.includes('Tägliche La'), entries.join(', '));
    await app.screenshot('sync-run-home.png');

    const root = app.dirs.root;
    await quit(app);
    app = await startHost({ name: 'sync-run-restarted', root });
    await settledOn(app, '/home');
  });

  test('a switched knowledge collection starts another run once its page is left', async () => {
    fake.data = await withHomeData(demoData());
    // The page is opened by address, a new start: its own start-up run could still be going when the page is left.
    dana().identity.options.autoSync = {};
    app = await startHost({ name: 'sync-run-knowledge' });
    await registerAndLogIn();
    await settledOn(app, '/home');
    await waitFor('the first run to end', async () => fake.requests('clientsync/finished').length === 1, { alive: app.running });
    // The run's last steps follow the server's `finished`; a start before they end is refused.
    await waitFor('the widget to offer a new run', async () => app.driver.executeScript(`return !!document.querySelector('.sync-start-button');`), { alive: app.running });

    await app.driver.get(`${OWN_ORIGIN}/settings/subscribe-knowledge`);
    await settledOn(app, '/settings/subscribe-knowledge');
    await waitFor('the knowledge groups', async () => (await app.driver.executeScript(`return document.querySelectorAll('.knowledge-group').length;`)) > 0, { alive: app.running });
    const before = fake.requests('syncregisterng/checkStolen').length;
    await click(app, '.knowledge-group');
    await waitFor('the collections', async () => (await app.driver.executeScript(`return document.querySelectorAll('.knowledge').length;`)) > 0, { alive: app.running });
    const subscribed = () => app.driver.executeScript(`return document.querySelector('.knowledge').getAttribute('data-subscribed');`);
    const wasSubscribed = await subscribed();
    await click(app, '.knowledge');
    await waitFor('the switch at the server', async () =>
      fake.requests('syncuserknowledge/subscribeUser').length + fake.requests('syncuserknowledge/unsubscribeUser').length === 1, { alive: app.running });
    // The user sees the switch flip once the server's answer is in; leaving earlier is another journey.
    await waitFor('the switch on the page', async () => (await subscribed()) !== wasSubscribed, { alive: app.running });
    assert.equal(fake.requests('syncregisterng/checkStolen').length, before, 'no run while the page is open');

    await click(app, '.col-list-back-button');
    await waitFor('a run after leaving', async () => fake.requests('syncregisterng/checkStolen').length > before, { alive: app.running });
    await waitFor('that run to finish', async () => fake.requests('clientsync/finished').length === 2, { alive: app.running });
  });

  test('a sign-out during a slow first run and another login before its transfers end: nothing of the first user reaches the second', async () => {
    fake.data = await withHomeData(demoData());
    // Only Dana is given documents; every transfer of hers takes a while.
    for (const almanac of fake.data.almanacs) almanac.users = [dana().id];
    fake.data.downloadMode = { delayMs: 15_000 };
    const emil = fake.data.users[1];
    emil.passwordChangeRequired = false;
    for (const user of [dana(), emil]) user.identity.options = { ...user.identity.options, multiUserSupportAvailable: true, multiUserSupportEnabled: true };
    app = await startHost({ name: 'sync-run-switch' });
    await registerAndLogIn();
    await settledOn(app, '/initial-sync');
    await waitFor("Dana's transfers", () => fake.requests('clientsync/downloadFile').length > 0, { alive: app.running, limitMs: 60_000 });

    await signOut(app);
    const rows = await profileRows(app);
    await click(app, `client-pages-user-selection-list-item:nth-of-type(${rows.length}) ion-item`);
    await waitForAddress(app, '/login/user?email=');
    await typeInto(app, 'email', emil.email);
    await typeInto(app, 'password', emil.password);
    await submit(app);
    await settledOn(app, '/initial-sync');
    assert.ok(fake.requests('clientsync/downloadFile').length < 20, "Emil is in before Dana's transfers have ended");

    // Dana's run ends in this page once her last transfer is answered; then a new start runs Emil's own first run.
    let asked = 0;
    let lastAskedAt = Date.now();
    await waitFor("the end of Dana's transfers", () => {
      const count = fake.requests('clientsync/downloadFile').length;
      if (count !== asked) [asked, lastAskedAt] = [count, Date.now()];
      return Date.now() - lastAskedAt > 18_000;
    }, { alive: app.running, limitMs: 120_000 });
    await app.driver.get(`${OWN_ORIGIN}/initial-sync`);
    await settledOn(app, '/home');
    const danas = ['Sicherheitsregeln', 'Fahrdienstvorschrift', 'Neuigkeiten', 'news_crew-north', 'logo.svg', 'Dana'];
    const shown = async () => app.driver.executeScript('return document.body.innerText;');
    const onHome = await shown();
    assert.deepEqual(danas.filter((text) => onHome.includes(text)), [], onHome.slice(0, 400));

    await app.driver.executeScript(`history.pushState({}, '', '/settings/sync-reports'); dispatchEvent(new PopStateEvent('popstate'));`);
    await waitForAddress(app, '/settings/sync-reports');
    const onReports = await shown();
    assert.deepEqual(danas.filter((text) => onReports.includes(text)), [], onReports.slice(0, 400));
    const keys = await storedKeys(app);
    // Dana's run had got to her documents: what it wrote is hers alone.
    assert.ok(keys.includes(`${dana().id}_7_files`), keys.join(' '));
    const emils = keys.filter((key) => key.startsWith(`${emil.id}_`));
    assert.deepEqual(emils.filter((key) => /^\d+_\d+_(files|synchronizationReport|almanac)/.test(key) && key !== `${emil.id}_7_almanacIdentifiers`), []);
    const emilUser = await readKey(app, 'currentUser');
    assert.equal(emilUser.email, emil.email);
    assert.equal(emilUser.name, `${emil.firstName} ${emil.lastName}`);
  });

  test('a pre-synchronisation that fails leaves no last synchronisation time: the next start shows the first run again', async () => {
    const failPreSync = () => fake.script('clientsync/preSync', { status: 500, statusText: 'Internal Server Error' }, { times: Infinity });
    await startPersonalized('sync-run-presync-500', { scripts: failPreSync });
    await settledOn(app, '/initial-sync');
    await fake.waitForRequests('clientsync/preSync', 1);
    const stored = await readKey(app, 'currentUser');
    assert.equal(stored.syncDevice.lastSyncTime, undefined);
    assert.deepEqual(fake.requests('clientsync/finished'), []);

    const root = app.dirs.root;
    await quit(app);
    fake.reset();
    failPreSync();
    app = await startHost({ name: 'sync-run-presync-500-restarted', root });
    await settledOn(app, '/initial-sync');
    await fake.waitForRequests('clientsync/preSync', 1);
    assert.equal(await address(app), '/initial-sync');
  });

  test('a device reported stolen deletes its data and key-value store and asks for a new registration', async () => {
    await startPersonalized('sync-run-stolen', {
      files: { 'data/0123abcd': 'a stored document', 'data/4567cdef': 'another one' },
      device: { stolen: true },
    });

    await fake.waitForRequests('syncregisterng/checkStolen', 1);
    await settledOn(app, '/login/server');
    assert.deepEqual(await leftInAppData(app), []);
    // The fresh start notes the device's own identifier again and nothing else.
    assert.deepEqual(await storedKeys(app), ['deviceId']);
    assert.deepEqual(fake.requests('clientsync/preSync'), []);
    await app.screenshot('sync-run-stolen.png');
  });

  test('an ordered depersonalisation removes the user, keeps the registration and notifies the server', async () => {
    dana().depersonalize = true;
    await startPersonalized('sync-run-depersonalize', { files: { 'data/0123abcd': 'a stored document' } });

    await settledOn(app, '/login/user');
    await fake.waitForRequests('syncregisterng/dePersonalizeDevice', 1);
    const [notice] = fake.requests('syncregisterng/dePersonalizeDevice');
    assert.equal(notice.form.syncSecret, SECRET);
    assert.equal(dana().depersonalize, false);
    assert.deepEqual(await leftInAppData(app), []);
    assert.deepEqual(await storedKeys(app), ['deviceId', 'preRegisteredSyncDevice']);
    assert.equal((await readKey(app, 'preRegisteredSyncDevice')).serverUrl, fake.serverHost);
    assert.deepEqual(fake.requests('clientsync/finished'), []);
  });
});
