// The VLB digital order in the real program against the fake platform: configured and started
// as leading driver, the bar's counts, a long order confirmable only after reading it to its end,
// archived after a version mismatch (crossed out) and taken back, the revoked order under its
// watermark, a takeover elsewhere taken back with force, the stop, and the second start showing
// the order beside the document opened last; there, the line dragged until the order is too narrow
// (the warning) and back to a narrow width (drawn anew, to be read again).
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { By, Origin } from 'selenium-webdriver';

import { allActions } from '../sync-fake/actions/index.mjs';
import { bumpVelbVersion, resetVelbOrder, takeVelbLeadElsewhere } from '../sync-fake/actions/velb-platform.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { demoDocuments } from '../sync-fake/documents.mjs';
import { DEMO_VELB_TRAIN, demoVelbData, demoVelbEntries } from '../sync-fake/demo-velb.mjs';
import { reply, startSyncFake } from '../sync-fake/sync-fake.mjs';
import { localToday, startAtDrivePage, velbConfiguration } from './drive-steps.mjs';
import { waitFor } from './harness.mjs';
import { click, waitForAddress } from './login-steps.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
const DEVICE_ID = 'e2e-velb-device-1';
const LIMIT = { timeout: 300_000 };
const MISMATCH_TEXT = 'The version used does not match the server version of the digital order list.';

const authorizationOf = ({ companyCode, createdAt, userId, signature }) => `DOP-JSON-HMAC-SHA512 ${JSON.stringify({ companyCode, createdAt, userId, signature })}`;

describe('VLB digital order', LIMIT, () => {
  let fake;
  let app;
  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ actions: allActions, data: { ...demoData(), ...(await demoDocuments()), velb: demoVelbData() } });
    fake.data.clientConfiguration = velbConfiguration(fake);
  });
  after(async () => {
    await app?.stop?.();
    await fake?.close();
  });

  const text = (css) => app.driver.executeScript(`return document.querySelector(arguments[0])?.textContent?.trim() ?? null;`, css);

  test('start as leading driver, a version mismatch, a takeover taken back, the stop, the start beside the last document', async () => {
    app = await startAtDrivePage(fake, { name: 'velb', deviceIdCode: DEVICE_ID, secret: 'e2e-velb-secret', path: '/digital-order-velb' });

    const input = await waitFor('the train number', () => app.driver.executeScript(`return document.querySelector('#velb-config-train input') ?? false;`), { alive: app.running });
    await input.sendKeys(DEMO_VELB_TRAIN);
    await click(app, '#velb-start:not([disabled])');

    const [takeLead] = await waitFor('take-lead at the platform', () => (fake.requests('velb/take-lead').length ? fake.requests('velb/take-lead') : false), { alive: app.running });
    // The preselected company is the first entry that is not the default one.
    const hvb = demoVelbEntries().find((entry) => entry.default === false);
    assert.equal(takeLead.header('authorization'), authorizationOf(hvb));
    assert.equal(takeLead.header('device-id'), DEVICE_ID);
    assert.equal(takeLead.header('sync-version'), '1.1.2.63');
    assert.equal(takeLead.path, `/v1/trains/${DEMO_VELB_TRAIN}/operation-dates/${localToday()}/take-lead`);

    const [current] = await waitFor('the list fetched', () => (fake.requests('velb/current').length ? fake.requests('velb/current') : false), { alive: app.running });
    assert.equal(current.header('if-none-match'), '0');
    await waitFor('the reception confirmed', () => fake.requests('velb/confirm-reception').length === 1, { alive: app.running });
    await waitFor('the bar counts the orders', async () => (await text('#velb-active-count')) === '3', { alive: app.running });
    assert.equal(await text('#velb-pending-count'), '2');

    // The long order: its reception only after reading it to its end.
    await waitFor('the first order shown', async () => (await text('#velb-order-heading'))?.includes('1 of 3'), { alive: app.running });
    await click(app, '#velb-order-confirm');
    await click(app, 'ion-alert.confirmation-alert button');
    assert.equal(fake.requests('velb/order-action').length, 0, 'an unread order is not confirmed');
    // One scroll to the end, as a reader's: noticed without a further one.
    await waitFor('the end of the order reached', () =>
      app.driver.executeScript(`
        const frame = document.querySelector('tamorlink-ui-components-digital-order-velb-order-view-iframe iframe');
        const scroller = frame?.contentDocument?.scrollingElement;
        if (!scroller || scroller.scrollHeight <= scroller.clientHeight + 1) return false;
        scroller.scrollTop = scroller.scrollHeight;
        return true;`), { alive: app.running });
    await waitFor('the confirmation offered', () => app.driver.executeScript(`return !document.querySelector('#velb-order-confirm')?.classList.contains('review-required');`), { alive: app.running, limitMs: 10_000 });
    await click(app, '#velb-order-confirm');
    await waitFor('the order acknowledged', () => fake.requests('velb/order-action').some((r) => r.path.endsWith('/befehl-1/acknowledge')), { alive: app.running });
    await waitFor('the bar counts one fewer', async () => (await text('#velb-pending-count')) === '1', { alive: app.running });

    // The list changed at the platform just before the archive reached it: one alert, then the
    // list fetched again and its reception confirmed, the archive not sent again on its own.
    const list = () => fake.data.velb.lists[`${DEMO_VELB_TRAIN}/${localToday()}`];
    const archives = () => fake.requests('velb/order-action').filter((r) => r.path.endsWith('/befehl-1/mark-completed'));
    fake.script('velb/order-action', () => {
      bumpVelbVersion(list());
      return reply({ status: 500, json: { code: 'VersionMismatch' } });
    });
    await app.driver.executeScript(`
      window.mismatchAlerts = 0;
      new MutationObserver((changes) => changes.forEach((change) => change.addedNodes.forEach((node) => {
        if (node.tagName === 'ION-ALERT' && String(node.message).includes(arguments[0])) window.mismatchAlerts += 1;
      }))).observe(document.body, { childList: true, subtree: true });`, MISMATCH_TEXT);
    await click(app, '#velb-order-archive:not([disabled])');
    await waitFor('the mismatch told', async () => (await text('ion-alert.confirmation-alert .alert-message'))?.includes(MISMATCH_TEXT), { alive: app.running });
    await click(app, 'ion-alert.confirmation-alert button');
    const changed = list().version;
    await waitFor('the changed list fetched and confirmed', () => fake.requests('velb/confirm-reception').some((r) => r.path.includes(`/${changed}/`)), { alive: app.running, limitMs: 30_000 });
    assert.equal(await app.driver.executeScript('return window.mismatchAlerts;'), 1);
    assert.equal(archives().length, 1);
    await click(app, '#velb-order-archive:not([disabled])');
    await waitFor('the order archived', () => archives().length === 2, { alive: app.running });
    await waitFor('the archived order crossed out', () => app.driver.executeScript(`return !!document.querySelector('tamorlink-ui-components-digital-order-velb-order-view svg.cross');`), { alive: app.running });
    await click(app, '#velb-order-undo:not([disabled])');
    await waitFor('the order taken back', () => fake.requests('velb/order-action').some((r) => r.path.endsWith('/befehl-1/mark-uncompleted')), { alive: app.running });

    // The revoked order, reached through the numbered buttons, lies under its watermark.
    await click(app, 'tamorlink-ui-components-order-velb-order-navigation span.slot:nth-of-type(2) button');
    await waitFor('the revoked order shown', async () => {
      const heading = (await text('#velb-order-heading')) ?? '';
      return heading.includes('2 of 3') && heading.includes('REVOKED');
    }, { alive: app.running });
    await waitFor('the watermark fitted into the document', () =>
      app.driver.executeScript(`
        const area = document.querySelector('tamorlink-ui-components-order-view-iframe-revoked-watermark');
        const text = area?.querySelector('.text');
        if (!text || text.classList.contains('hidden') || !text.style.transform.includes('scale(')) return false;
        const outer = area.getBoundingClientRect();
        const box = text.getBoundingClientRect();
        return box.width > 0 && box.width <= outer.width - 15 && box.height <= outer.height - 15 && text.textContent.trim() === 'REVOKED';`), { alive: app.running });
    await app.screenshot('velb-revoked-order.png');

    takeVelbLeadElsewhere(fake, DEMO_VELB_TRAIN, localToday());
    await click(app, 'ion-alert.forced-logout-alert button.confirm-button');
    await waitFor('the lead taken back with force', () => fake.requests('velb/take-lead').some((r) => r.body === '{"force":true}'), { alive: app.running, limitMs: 30_000 });
    await waitFor('the order running again', async () => (await text('#velb-active-count')) === '3', { alive: app.running, limitMs: 30_000 });

    await click(app, '#velb-stop:not([disabled])');
    await click(app, 'ion-alert.confirmation-alert button.confirm-button');
    await waitFor('the lead resigned', () => fake.requests('velb/resign-lead').length === 1, { alive: app.running });
    await waitFor('the bar gone', async () => (await text('#velb-status-bar')) === null, { alive: app.running });
    assert.equal(list().holder, null);

    // The second start: the documents page opened last comes back with its document, the order beside it.
    const go = (path) => app.driver.executeScript(`history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`, path);
    const shownDocument = () => text('client-pages-documents-viewer tamorlink-ui-components-file-viewer .breadcrumb-file');
    await go('/documents/group/north-notice');
    await waitFor('the document shown', async () => (await shownDocument()) === 'Betriebsanweisung', { alive: app.running, limitMs: 30_000 });
    await go('/digital-order-velb');
    await click(app, '#velb-start-beside:not([disabled])');
    await waitForAddress(app, '/documents/group');
    await waitFor('the order beside the document', async () => (await text('client-pages-documents-viewer #velb-order-heading'))?.includes('1 of 3'), { alive: app.running, limitMs: 30_000 });
    assert.equal(await shownDocument(), 'Betriebsanweisung');
    assert.equal(fake.requests('velb/take-lead').length, 3);
  });

  test('beside the document, the line dragged: too narrow for the order, then drawn anew and to be read again', async () => {
    // The order runs beside the document since the second start; the long order asks for a new acknowledgement.
    resetVelbOrder(fake, DEMO_VELB_TRAIN, localToday(), 'befehl-1');
    const view = 'client-pages-documents-viewer tamorlink-ui-components-digital-order-velb-order-view';
    await waitFor('the reset order to confirm again', () => app.driver.executeScript(`return !!document.querySelector(arguments[0] + ' #velb-order-confirm');`, view), { alive: app.running, limitMs: 30_000 });
    const reading = () =>
      app.driver.executeScript(`
        const view = document.querySelector(arguments[0]);
        const frame = view?.querySelector('iframe');
        const scroller = frame?.contentDocument?.scrollingElement;
        const confirm = view?.querySelector('#velb-order-confirm');
        return {
          width: Math.round(view?.getBoundingClientRect().width ?? 0),
          warned: !!view && getComputedStyle(view.querySelector('.min-width-warning')).display !== 'none',
          frameShown: !!frame && frame.getBoundingClientRect().width > 0,
          top: scroller?.scrollTop ?? null,
          readToEnd: !!confirm && !confirm.classList.contains('review-required'),
        };`, view);
    await waitFor('the end of the order reached beside the document', () =>
      app.driver.executeScript(`
        const scroller = document.querySelector(arguments[0] + ' iframe')?.contentDocument?.scrollingElement;
        if (!scroller || scroller.scrollHeight <= scroller.clientHeight + 1) return false;
        scroller.scrollTop = scroller.scrollHeight;
        return !document.querySelector(arguments[0] + ' #velb-order-confirm')?.classList.contains('review-required');`, view), { alive: app.running });

    const drag = async (percent) => {
      const overlay = await waitFor('the gutter overlay', async () => {
        for (const element of await app.driver.findElements(By.css('.splitter-gutter-overlay'))) if (await element.isDisplayed()) return element;
        return false;
      }, { alive: app.running });
      const box = await (await app.driver.findElement(By.css('.documents-outer-splitter'))).getRect();
      const start = await overlay.getRect();
      const y = Math.round(start.y + start.height / 2);
      await app.driver.actions({ async: true })
        .move({ origin: Origin.VIEWPORT, x: Math.round(start.x + start.width / 2), y })
        .press()
        .move({ origin: Origin.VIEWPORT, x: Math.round(box.x + (box.width * percent) / 100), y, duration: 200 })
        .release()
        .perform();
    };
    // Too narrow for the order: the warning stands in for it.
    await drag(85);
    const narrow = await waitFor('the minimum-width warning', async () => {
      const state = await reading();
      return state.warned && state.width <= 359 ? state : false;
    }, { alive: app.running });
    assert.equal(narrow.frameShown, false);
    // Wide enough again, but much narrower than where it was read: the frame drawn anew where it was,
    // its end now out of sight, so it must be read again; the buttons show their icons only.
    await drag(75);
    const back = await waitFor('the order shown again', async () => {
      const state = await reading();
      return !state.warned && state.width > 359 && state.width <= 479 && state.frameShown && !state.readToEnd ? state : false;
    }, { alive: app.running });
    assert.equal(await app.driver.executeScript(`return getComputedStyle(document.querySelector(arguments[0] + ' #velb-order-confirm .label')).display;`, view), 'none');
    assert.ok(back.top > 0, `the frame kept its place: ${back.top}`);

    await click(app, '#velb-status-stop:not([disabled])');
    await click(app, 'ion-alert.confirmation-alert button.confirm-button');
    await waitFor('the lead resigned', () => fake.requests('velb/resign-lead').length === 2, { alive: app.running });
  });
});
