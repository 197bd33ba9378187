// The first synchronisation's page, the home page's synchronisation widget and the automatic runs
// in the real program against the sync-server fake. Steps of a run are slowed down at the fake
// so that a person could watch them.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { bySecret } from '../sync-fake/actions/login.mjs';
import { preSyncResult } from '../sync-fake/actions/synchronization.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { demoServerData } from '../sync-fake/demo.mjs';
import { demoDocuments } from '../sync-fake/documents.mjs';
import { ok, startSyncFake } from '../sync-fake/sync-fake.mjs';
import { startHost, waitFor } from './harness.mjs';
import { address, click, quit, registerAndLogIn, waitForAddress } from './login-steps.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** What the page, the widget and the frame show. */
const shown = (app) =>
  app.driver.executeScript(`
    const text = (element) => element?.textContent.trim() ?? null;
    const page = document.querySelector('client-initial-synchronization');
    const widget = document.querySelector('tamorlink-sync-widget');
    const panel = (page ?? widget)?.querySelector('tamorlink-sync-panel');
    const bar = panel?.querySelector('#sync-progress-bar');
    const cancel = widget?.querySelector('.sync-cancel-button');
    return {
      path: location.pathname,
      header: text(page?.querySelector('.initial-sync-header')),
      task: text(panel?.querySelector('.sync-panel-task')),
      bar: bar ? bar.getAttribute('type') : null,
      counts: text(panel?.querySelector('.sync-panel-count')),
      transfer: text(panel?.querySelector('.sync-panel-transfer')),
      pageCancel: !!page?.querySelector('.initial-sync-cancel'),
      hint: text(page?.querySelector('.initial-sync-hint')),
      errors: [...(page ?? document).querySelectorAll('tamorlink-sync-errors ion-item-group')].map((group) => [...group.querySelectorAll('ion-label')].map(text)),
      widgetCancel: cancel ? { disabled: cancel.disabled, canceling: text(cancel.querySelector('.sync-canceling')) } : null,
      widgetStart: text(widget?.querySelector('.sync-start-button')),
      alert: text(widget?.querySelector('tamorlink-ui-components-alert-box')),
      errorsButton: text(widget?.querySelector('.sync-errors-button')),
      sideMenu: !!document.querySelector('client-app tamorlink-ui-components-side-menu'),
      menuHidden: document.body.classList.contains('menu-hidden'),
    };`);

/** Waits until what is shown fulfils `probe`; the failure says what was shown last. */
async function until(app, what, probe) {
  let last;
  return waitFor(what, async () => (probe((last = await shown(app))) ? last : false), { alive: app.running }).catch((error) => {
    error.message += ` (shown: ${JSON.stringify(last)})`;
    throw error;
  });
}

describe('the first synchronisation, the widget and the automatic runs', { timeout: 420_000 }, () => {
  let fake;
  let app;
  /** Arrival times of the requests, by action. */
  let arrivals;
  const dana = () => fake.data.users[0];
  const at = (name) => arrivals.filter((entry) => entry.name === name).map((entry) => entry.at);

  /** The next pre-synchronisation or configuration answers as usual, only late. */
  const slowPreSync = (ms) =>
    fake.script('clientsync/preSync', async (request) => {
      await sleep(ms);
      return ok(preSyncResult(fake, bySecret(fake, request.form.syncSecret)));
    });
  /** The configuration step answers only once the returned function is called. */
  const heldConfiguration = () => {
    let release;
    const held = new Promise((resolve) => (release = resolve));
    fake.script('tamorlinkclient/getConfig', async () => {
      await held;
      return ok({});
    });
    return release;
  };
  const slowConfiguration = (ms) =>
    fake.script('tamorlinkclient/getConfig', async () => {
      await sleep(ms);
      return ok({});
    });

  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ data: demoData(), actions: allActions, port: 443 });
    fake.on('request', (request) => {
      if (!request.preflight) arrivals.push({ name: request.name, at: Date.now() });
    });
  });
  beforeEach(async () => {
    await app?.stop();
    app = undefined;
    fake.data = demoData();
    // English texts; no automatic runs unless a test asks for them.
    dana().language = 'en';
    dana().identity.options.autoSync = {};
    fake.reset();
    arrivals = [];
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  test('after the login the first run shows on its own page without the menu, then home with the widget and the menu', async () => {
    // The demo's own data set, documents paced as on `make run`.
    fake.data = await demoServerData();
    dana().language = 'en';
    dana().identity.options.autoSync = {};
    slowPreSync(2500);
    app = await startHost({ name: 'first-sync-login' });
    await registerAndLogIn(app, fake, dana());

    const during = await until(app, 'the page during the pre-synchronisation', (s) => s.path === '/initial-sync' && s.header !== null && at('clientsync/preSync').length > 0);
    assert.equal(during.header, 'Initial synchronization');
    assert.equal(during.pageCancel, false, 'no cancelling during the pre-synchronisation');
    assert.equal(during.task, null, 'the panel stays empty until a task names itself');
    assert.deepEqual([during.sideMenu, during.menuHidden], [false, true]);

    const loading = await until(app, 'the documents loading with speed and remaining time', (s) => s.task === 'Download documents' && / \| .+ \| /.test(s.transfer ?? ''));
    assert.equal(loading.bar, 'determinate');
    assert.match(loading.counts, /^Loaded \d+ of \d+$/);
    assert.match(loading.transfer, /^\d+\.\d % \([\d.,]+ (Bytes|KB|MB)\/[\d.,]+ (Bytes|KB|MB)\) \| [\d.,]+ (KB|MB)\/s \| (< 1 minute|\d+ minutes?|> 1 hour)$/);
    assert.equal(loading.pageCancel, true);
    assert.match(loading.hint, /^If you cancel synchronization now/);
    assert.equal(loading.sideMenu, false);
    await app.screenshot('first-sync-1400x900.png');
    const loaded = (counts) => Number(/^Loaded (\d+)/.exec(counts ?? '')?.[1] ?? -1);
    await until(app, 'more documents loaded', (s) => loaded(s.counts) > loaded(loading.counts));

    // The page's leaving takes a moment of its own: the menu comes back with it.
    const home = await until(app, 'home with the menu after the run', (s) => s.path === '/home' && s.widgetStart !== null && s.sideMenu && !s.menuHidden);
    assert.equal(home.widgetStart, 'Synchronize');
    assert.equal(home.alert, 'Last synchronization: just now');
    assert.equal(home.errorsButton, null);
  });

  test('continued in the background, the run goes on in the widget and completes', async () => {
    const release = heldConfiguration();
    try {
      app = await startHost({ name: 'first-sync-background' });
      await registerAndLogIn(app, fake, dana());
      await until(app, 'a run that can be cancelled', (s) => s.pageCancel);

      await click(app, '.initial-sync-background');
      const home = await until(app, 'the widget showing the run, with the menu', (s) => s.path === '/home' && s.widgetCancel !== null && s.sideMenu && !s.menuHidden);
      assert.deepEqual(home.widgetCancel, { disabled: false, canceling: null });
      assert.equal(home.task, 'Syncing configuration');
      assert.deepEqual(at('clientsync/finished'), []);
      await app.screenshot('first-sync-background-home.png');
    } finally {
      release();
    }

    const done = await until(app, 'the run to complete', (s) => s.widgetStart !== null);
    assert.equal(done.alert, 'Last synchronization: just now');
    assert.equal(at('clientsync/finished').length, 1);
  });

  test('cancelled on its page, the first run leads home as incomplete, and the next start shows the page again', async () => {
    slowConfiguration(4000);
    app = await startHost({ name: 'first-sync-cancel' });
    await registerAndLogIn(app, fake, dana());
    await until(app, 'a run that can be cancelled', (s) => s.pageCancel);

    await click(app, '.initial-sync-cancel');
    const home = await until(app, 'home after the run ended', (s) => s.path === '/home' && s.widgetStart !== null);
    assert.equal(home.alert, 'Synchronization incompleteNo full synchronization yet');
    assert.equal(home.errorsButton, 'Show Sync Errors');
    assert.deepEqual(at('clientsync/finished'), []);

    const root = app.dirs.root;
    await quit(app);
    app = await startHost({ name: 'first-sync-cancel-restarted', root });
    await until(app, 'the first synchronisation again', (s) => s.path === '/initial-sync' && s.header !== null);
    await fake.waitForRequests('clientsync/preSync', 2);
  });

  test('a failed pre-synchronisation stays on the page with its error; a manual run with a failed manifest offers its errors', async () => {
    fake.data = { ...fake.data, ...(await demoDocuments()) };
    fake.script('clientsync/preSync', { status: 500, statusText: 'Internal Server Error' });
    app = await startHost({ name: 'first-sync-errors' });
    await registerAndLogIn(app, fake, dana());
    const failed = await until(app, 'the error on the page', (s) => s.path === '/initial-sync' && s.errors.length > 0);
    assert.equal(failed.errors[0][0], 'SynchronizationFailed');
    assert.match(failed.errors[0][1], /^Pre Sync failed/);
    assert.equal(failed.pageCancel, false);
    assert.equal(await address(app), '/initial-sync');

    // The next start synchronises; then a manual run from the widget whose one changed manifest fails.
    const root = app.dirs.root;
    await quit(app);
    app = await startHost({ name: 'first-sync-errors-restarted', root });
    await until(app, 'home after the run', (s) => s.path === '/home' && s.widgetStart !== null);
    const [changed] = fake.data.almanacs;
    changed.version = `${changed.version}-2`;
    fake.data.manifestModes = { [changed.identifier]: { status: 500 } };
    await click(app, '.sync-start-button');
    await until(app, 'the errors button', (s) => s.errorsButton !== null && s.widgetStart !== null);
    await click(app, '.sync-errors-button');
    const dialog = await until(app, 'the errors dialog', (s) => s.errors.length > 0);
    assert.equal(dialog.errors.length, 1);
    await app.screenshot('sync-errors-dialog.png');
    assert.equal(dialog.errors[0][0], 'Almanac Sync Error');
    assert.ok(dialog.errors[0][1].startsWith(`${changed.identifier}: `), dialog.errors[0][1]);
  });

  test('with a start-up run and a short interval, runs follow at start and no earlier than the interval after the last one ended', async () => {
    const INTERVAL_S = 12;
    dana().identity.options.autoSync = { onAppStart: true, interval: INTERVAL_S };
    app = await startHost({ name: 'auto-sync' });
    await registerAndLogIn(app, fake, dana());
    await until(app, 'home after the first run', (s) => s.path === '/home' && s.widgetStart !== null);
    // The login's own run is the first; no start-up run for a user who logged in after start.
    await fake.waitForRequests('clientsync/finished', 2);
    const [firstEnd] = at('clientsync/finished');
    const second = at('syncregisterng/checkStolen')[1];
    assert.ok(second - firstEnd >= INTERVAL_S * 1000, `the second run began ${second - firstEnd} ms after the first ended`);
    assert.ok(second - firstEnd < (INTERVAL_S + 5) * 1000, `the second run began ${second - firstEnd} ms after the first ended`);

    const root = app.dirs.root;
    await quit(app);
    arrivals = [];
    const started = Date.now();
    app = await startHost({ name: 'auto-sync-restarted', root });
    await fake.waitForRequests('clientsync/finished', 3);
    const [startupRun] = at('syncregisterng/checkStolen');
    assert.ok(startupRun - started < INTERVAL_S * 1000, `the start-up run began ${startupRun - started} ms after the start`);
    await waitFor('the next interval run', async () => at('syncregisterng/checkStolen').length >= 2, { alive: app.running, limitMs: 40_000 });
    const [startupEnd] = at('clientsync/finished');
    const next = at('syncregisterng/checkStolen')[1];
    assert.ok(next - startupEnd >= INTERVAL_S * 1000, `the interval run began ${next - startupEnd} ms after the start-up run ended`);
  });
});
