// The demo as `make run` starts it, tried as a new user would: the VLB order read to its end with
// the mouse wheel and then confirmed; a bookmark into a work folder; a recorded ride listed under
// the tracked rides; signing out and the profile choice.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { DEMO_VELB_TRAIN } from '../sync-fake/demo-velb.mjs';
import { startDemoServer } from '../sync-fake/demo.mjs';
import { startAtDrivePage } from './drive-steps.mjs';
import { KV } from './seed.mjs';
import { inPage, startHost, waitFor } from './harness.mjs';
import { click, profileRows, registerAndLogIn, waitForAddress } from './login-steps.mjs';
import { clickWhen } from './railway-knowledge-steps.mjs';
import { passingTrack, rideStatus, startRide, stopRide } from './track-ride-steps.mjs';

const run = promisify(execFile);
const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
const LIMIT = { timeout: 300_000 };

const go = (app, path) => app.driver.executeScript(`history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`, path);

/** The topmost shown confirmation alert's element matching `css`. */
const IN_ALERT = `return [...document.querySelectorAll('ion-alert.confirmation-alert')].reverse().find((a) => !a.classList.contains('overlay-hidden'))?.querySelector(arguments[0]) ?? null;`;

/** Wheel steps down (X button 5) at a point of the page, as a mouse sends them through the window system. */
async function wheelDown(app, { x, y }, steps) {
  const window = await app.windowId();
  await run('xdotool', ['mousemove', '--window', window, String(Math.round(x)), String(Math.round(y))]);
  await run('xdotool', ['click', '--repeat', String(steps), '--delay', '40', '5']);
}

describe('the demo', LIMIT, () => {
  let fake;
  let app;
  before(async () => {
    await run(setupScript);
    fake = await startDemoServer();
  });
  after(async () => {
    await app?.stop?.();
    await fake?.close();
  });

  test('the VLB order read to its end with the mouse wheel, then its reception confirmed', async () => {
    app = await startAtDrivePage(fake, { name: 'demo-velb', deviceIdCode: 'demo-velb-device', secret: 'demo-velb-secret', path: '/digital-order-velb' });
    const input = await waitFor('the train number', () => app.driver.executeScript(`return document.querySelector('#velb-config-train input') ?? false;`), { alive: app.running });
    await input.sendKeys(DEMO_VELB_TRAIN);
    await click(app, '#velb-start:not([disabled])');

    const frame = 'tamorlink-ui-components-digital-order-velb-order-view-iframe iframe';
    const reading = () =>
      app.driver.executeScript(`
        const frame = document.querySelector(arguments[0]);
        const scroller = frame?.contentDocument?.scrollingElement;
        if (!scroller || scroller.scrollHeight <= scroller.clientHeight + 1) return false;
        const box = frame.getBoundingClientRect();
        const confirm = document.querySelector('#velb-order-confirm');
        return {
          centre: { x: box.left + box.width / 2, y: box.top + box.height / 2 },
          top: scroller.scrollTop,
          end: scroller.scrollHeight - scroller.clientHeight,
          confirmable: !!confirm && !confirm.classList.contains('review-required'),
        };`, frame);
    const before = await waitFor('the long order shown', reading, { alive: app.running });
    assert.equal(before.top, 0);
    assert.equal(before.confirmable, false);

    await wheelDown(app, before.centre, 3);
    const moved = await waitFor('the order moved by the wheel', async () => {
      const now = await reading();
      return now && now.top > 0 ? now : false;
    }, { alive: app.running, limitMs: 10_000 });
    assert.ok(moved.top < moved.end, 'three steps do not reach the end');

    await wheelDown(app, before.centre, 30);
    await waitFor('the end reached by the wheel', async () => {
      const now = await reading();
      return now && now.end - now.top <= 1 && now.confirmable;
    }, { alive: app.running, limitMs: 20_000 });
    await click(app, '#velb-order-confirm');
    await waitFor('the order acknowledged', () => fake.requests('velb/order-action').some((r) => r.path.endsWith('/befehl-1/acknowledge')), { alive: app.running });
    await app.stop();
    app = undefined;
  });

  test('the demo user logs in on the device, which offers work folders', async () => {
    const dana = fake.data.users.find((user) => user.loginName === 'demo@tamorlink.test');
    app = await startHost({ name: 'demo-user', env: { TAMORLINK_POSITION_REPLAY: await passingTrack(120) } });
    await registerAndLogIn(app, fake, dana);
    await waitFor('the home page after the first synchronisation', async () => (await app.driver.executeScript('return location.pathname;')) === '/home', { alive: app.running, limitMs: 90_000 });
    const menu = await app.driver.executeScript(`return [...document.querySelectorAll('ion-menu .entry-title')].map((title) => title.textContent.trim());`);
    assert.ok(menu.includes('Work folders'), `the work folders in the menu: ${menu.join(', ')}`);
  });

  test('a page of a PDF bookmarked into a new work folder', async () => {
    await go(app, '/documents/important-documents/safety-rules');
    await click(app, '[data-item-id="dossiers"]');
    await clickWhen(app, 'the new-folder button', IN_ALERT, 'button.create-button');
    await waitFor('the folder named', async () => {
      const field = await app.driver.executeScript(IN_ALERT, 'input');
      if (!field) return false;
      if ((await field.getAttribute('value')) !== 'Demo-Mappe') {
        await field.clear();
        await field.sendKeys('Demo-Mappe');
      }
      return (await field.getAttribute('value')) === 'Demo-Mappe';
    }, { alive: app.running });
    await clickWhen(app, 'the new folder confirmed', IN_ALERT, 'button.confirm-button');
    await waitFor('the bookmark dialog again, the new folder ticked', () => app.driver.executeScript(IN_ALERT, '[aria-checked="true"]'), { alive: app.running });
    await clickWhen(app, 'the bookmark saved', IN_ALERT, 'button.confirm-button');
    const folders = await waitFor('the stored bookmark', async () => {
      const stored = await inPage(app.driver, `${KV} const value = await run('readonly', (store) => store.get('1001_7_dossiers')); db.close(); return value ?? null;`);
      return stored?.[0]?.dossierItems?.length ? stored : false;
    }, { alive: app.running });
    assert.deepEqual(folders.map((folder) => [folder.name, folder.dossierItems.map((item) => item.fileStorageEntryUuid)]), [['Demo-Mappe', ['safety-rules']]]);
  });

  test('a recorded ride is listed under the tracked rides and, saved, becomes knowledge', async () => {
    await go(app, '/track-ride');
    await waitForAddress(app, '/track-ride');
    await startRide(app, 4712);
    await waitFor('a few positions', async () => (await rideStatus(app))?.coordinates >= 3, { alive: app.running, limitMs: 30_000 });
    await stopRide(app, { search: ['müh', 'AMW'] });
    await waitFor('the ride at the sync server', () => Object.values(fake.data.rides ?? {}).some((ride) => ride.trainNumber === '4712' && ride.end), { limitMs: 60_000 });

    await go(app, '/railway-knowledge/tracked-rides');
    const row = await waitFor('the ride among the tracked rides', async () => {
      const rows = await app.driver.executeScript(`return [...document.querySelectorAll('tr.tracked-ride-row')].map((row) => [row.dataset.id, row.textContent.replace(/\\s+/g, ' ').trim()]);`);
      return rows.find(([, text]) => text.includes('4712')) ?? false;
    }, { alive: app.running, limitMs: 30_000 });
    assert.match(row[1], /Hafenkante.*Mühlenweg/);
    await app.screenshot('demo-tracked-rides.png');

    // Its two stations are neighbours: saved as it is, the ride becomes knowledge.
    await clickWhen(app, 'the ride', `return document.querySelector('tr.tracked-ride-row[data-id="' + arguments[0] + '"]');`, row[0]);
    await waitForAddress(app, `/railway-knowledge/tracked-rides/${row[0]}`);
    await clickWhen(app, 'Save', `return document.querySelector('ion-button.ride-action-save:not([disabled])');`);
    // A question that follows (station knowledge) is answered with its last button.
    await waitFor('the ride saved', () =>
      app.driver.executeScript(`
        if (location.pathname === '/railway-knowledge/tracked-rides') return true;
        const alert = [...document.querySelectorAll('ion-alert')].find((a) => a.presented && !a.classList.contains('overlay-hidden'));
        [...(alert?.querySelectorAll('.alert-button-group button') ?? [])].at(-1)?.click();
        return false;`), { alive: app.running, limitMs: 30_000 }).catch(async (error) => {
      await app.screenshot('demo-ride-not-saved.png');
      throw error;
    });
    const backend = fake.railwayKnowledge.data;
    await waitFor('the segment known', () => !!backend.segmentKnowledge[1001][backend.segments.get('21-22').segmentId], { alive: app.running });
    assert.equal(backend.trackedRides[1001].some((ride) => ride.id === Number(row[0])), false);
  });

  test('signing out leads to the profile choice, which offers the demo user', async () => {
    await go(app, '/settings');
    await waitForAddress(app, '/settings');
    await click(app, 'client-pages-settings-page ion-item[data-title-key="pageHeader.logout"]');
    await click(app, 'ion-alert button.confirm-button');
    await waitForAddress(app, '/login/selection');
    const rows = await profileRows(app);
    assert.equal(rows.length, 2);
    assert.match(rows[0], /Dana Demo demo@tamorlink\.test$/);
    await app.screenshot('demo-profile-choice.png');
  });
});
