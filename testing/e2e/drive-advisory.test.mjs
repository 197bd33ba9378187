// The driver advisory in the real program against the fake sync server and advisory proxy: the
// train bound on start, the advice fetched by the page itself at the served interval, the bar
// with speed and sections under the page, expired advice blanked, and the stop unbinding.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { ADVICE_FETCH, expireAdvice } from '../sync-fake/actions/drive-advisory.mjs';
import { allActions } from '../sync-fake/actions/index.mjs';
import { demoAdvisoryData } from '../sync-fake/demo-advisory.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { localToday, startAtDrivePage } from './drive-steps.mjs';
import { waitFor } from './harness.mjs';
import { click } from './login-steps.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
const DEVICE_ID = 'e2e-advisory-device-1';
const SECRET = 'e2e-advisory-secret';
const TRAIN = '4711';
const LIMIT = { timeout: 300_000 };

describe('driver advisory', LIMIT, () => {
  let fake;
  let app;
  /** When each advice fetch arrived. */
  const fetchTimes = [];
  before(async () => {
    await promisify(execFile)(setupScript);
    // One step for the whole journey: what the bar shows stays put until the advice expires.
    fake = await startSyncFake({ actions: allActions, data: { ...demoData(), advisory: { ...demoAdvisoryData(), fetchesPerStep: 1000 } } });
    fake.on('request', (request) => request.name === ADVICE_FETCH && !request.preflight && fetchTimes.push(Date.now()));
  });
  after(async () => {
    await app?.stop?.();
    await fake?.close();
  });

  const text = (css) => app.driver.executeScript(`return document.querySelector(arguments[0])?.textContent?.trim() ?? null;`, css);
  const shown = (css) => app.driver.executeScript(`return !!document.querySelector(arguments[0]);`, css);

  test('start binds and polls, the bar shows the advice, expired advice blanks, stop unbinds', async () => {
    app = await startAtDrivePage(fake, { name: 'advisory', deviceIdCode: DEVICE_ID, secret: SECRET, path: '/drive-advisory' });

    const input = await waitFor('the train number', () => app.driver.executeScript(`return document.querySelector('#advisory-config-train input') ?? false;`), { alive: app.running });
    await input.sendKeys(TRAIN);
    await click(app, '#advisory-start:not([disabled])');

    const [bind] = await waitFor('the bind at the sync server', () => (fake.requests('trainbinding/bind').length ? fake.requests('trainbinding/bind') : false), { alive: app.running });
    assert.deepEqual(bind.fields, [['syncSecret', SECRET], ['trainNumber', TRAIN], ['trainDate', localToday()]]);
    const ticket = fake.data.trainBindings[0].ticket;

    await waitFor('three advice fetches', () => fetchTimes.length >= 3, { alive: app.running, limitMs: 30_000 });
    for (const request of fake.requests(ADVICE_FETCH)) {
      assert.deepEqual(request.fields, [['dasCiTicket', ticket], ['deviceId', DEVICE_ID], ['trainNumber', TRAIN], ['trainDate', localToday()]]);
      assert.equal(request.header('origin'), 'tamorlink://localhost');
    }
    // The service asks for 2 s; the first fetch comes at once, the next on the first tick 2 s after the previous one ended.
    const gaps = fetchTimes.slice(1, 3).map((time, index) => time - fetchTimes[index]);
    for (const gap of gaps) assert.ok(gap >= 1900 && gap < 6000, `fetches ${gaps.join(', ')} ms apart`);

    await waitFor('the advice in the bar', async () => (await text('#drive-advisory-bar .speed-box')) === '80', { alive: app.running });
    assert.equal(await text('#drive-advisory-bar .place'), 'Hafenkante (km 12,4)');
    assert.equal(await text('#drive-advisory-bar .direction-farsight .top'), 'RE 120 KM/H');
    assert.equal(await text('#drive-advisory-bar .direction-farsight .bottom'), '2.300 M |LZB|');
    assert.equal(await app.driver.executeScript(`return document.querySelectorAll('#drive-advisory-bar .direction-rearview .row > *').length;`), 5);
    const headerIcons = await app.driver.executeScript(
      `return [...document.querySelectorAll('.ion-page:not(.ion-page-hidden) tamorlink-ui-components-drive-status-icons ion-icon')].map((icon) => icon.src.split('/').pop());`,
    );
    assert.deepEqual(headerIcons, ['eco-outline.svg'], 'the advisory icon in the header');
    await waitFor('the bar and its icon drawn', () =>
      app.driver.executeScript(`return !!document.querySelector('#drive-advisory-bar tamorlink-ui-components-icon ion-icon')?.shadowRoot?.querySelector('svg');`), { alive: app.running });
    await app.screenshot('drive-advisory-bar.png');

    expireAdvice(fake);
    const seen = fetchTimes.length;
    await waitFor('a fetch of expired advice', () => fetchTimes.length > seen, { alive: app.running, limitMs: 15_000 });
    await waitFor('the advice blanked', async () => (await shown('#drive-advisory-bar tamorlink-ui-components-drive-advisory-no-dasc-train')) && !(await shown('#drive-advisory-bar .speed-box')), {
      alive: app.running,
      limitMs: 10_000,
    });
    assert.equal(await app.driver.executeScript(`return document.querySelectorAll('#drive-advisory-bar tamorlink-ui-components-drive-advisory-farsight-rearview-block-view.empty').length;`), 10);
    assert.equal(await text('#drive-advisory-bar .direction-farsight .top'), '');

    await click(app, '#advisory-stop');
    const [unbind] = await waitFor('the unbind', () => (fake.requests('trainbinding/unbind').length ? fake.requests('trainbinding/unbind') : false), { alive: app.running });
    assert.deepEqual(unbind.fields, bind.fields);
    await waitFor('the bar gone', async () => !(await shown('#drive-advisory-bar')), { alive: app.running });
    assert.deepEqual(fake.data.trainBindings, []);
    assert.equal(await shown('#advisory-start'), true);
  });
});
