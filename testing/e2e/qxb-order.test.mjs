// The QXB digital order in the real program against the fake web application: started, signed in
// inside the frame, kept loaded and signed in across page changes, the search overlay and the
// documents' split view; a stop discards it. Then the operator's page turned hostile: every way
// to the program refused, and addresses of our own scheme or `javascript:` leave the frame blank.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { By } from 'selenium-webdriver';

import { allActions } from '../sync-fake/actions/index.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { OWN_ORIGIN, artifactsDir, inPage, registerUrlRecorder, startHost, waitFor } from './harness.mjs';
import { address, click, waitForAddress } from './login-steps.mjs';
import { KV, seedPersonalizedDevice } from './seed.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
const LIMIT = { timeout: 300_000 };
const STORED = 'data/dienstplan.txt';
const FRAME = 'tamorlink-ui-components-digital-order-qxb-iframe iframe';

describe('QXB digital order', LIMIT, () => {
  let fake;
  let app;
  let user;
  let openedUrls;
  const qxbUrl = (path = '') => `https://qxb.tamorlink.test:${fake.port}/qxb/${path}`;

  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ actions: allActions, data: demoData() });
    fake.data.clientConfiguration = { qxbDigitalOrder: { url: qxbUrl(), mode: 'demo' } };
    user = fake.data.users[0];
    user.language = 'en';
    app = await startHost({ name: 'qxb', files: { [STORED]: 'Dienstplan KW 51' } });
    openedUrls = await registerUrlRecorder(app.dirs);
    await waitForAddress(app, '/login/server');
    await seedPersonalizedDevice(app, fake, user, { deviceIdCode: 'e2e-qxb-device-1', secret: 'e2e-qxb-secret', lang: 'en' });
    await app.driver.get(`${OWN_ORIGIN}/initial-sync`);
    await waitFor('the first run to end', async () => (await address(app)).startsWith('/home'), { alive: app.running, limitMs: 60_000 });
  });
  after(async () => {
    await app?.stop?.();
    await fake?.close();
  });

  /** Moves between the client's pages without reloading it. */
  const go = (path) => app.driver.executeScript(`history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`, path);
  const pageLoads = () => fake.data.qxb?.pageLoads ?? 0;
  /** Where the frame's container is and where the placeholder is, in page pixels. */
  const placement = () =>
    app.driver.executeScript(`
      const rect = (el) => { if (!el) return null; const r = el.getBoundingClientRect(); return [r.left, r.top, r.width, r.height].map(Math.round).join(' '); };
      const box = document.querySelector('tamorlink-ui-components-digital-order-qxb-iframe .iframe-container');
      const holders = [...document.querySelectorAll('tamorlink-ui-components-digital-order-qxb-container')].filter((el) => el.getClientRects().length > 0);
      return { frame: rect(box), placeholder: rect(holders.at(-1)), z: box ? getComputedStyle(box).zIndex : null };`);
  const waitShown = (what) =>
    waitFor(what, async () => {
      const at = await placement();
      return at.frame !== null && at.frame === at.placeholder && at.z === '99' ? at : false;
    }, { alive: app.running, limitMs: 20_000 });
  const waitParked = (what) =>
    waitFor(what, async () => {
      const at = await placement();
      return at.frame?.startsWith('-400 0 360 1000') && at.z === '-9999' ? at : false;
    }, { alive: app.running, limitMs: 20_000 });

  /** Clicks through the page's script: the menu keeps a second, hidden search button. */
  const clickInPage = (css) =>
    waitFor(`${css} to take a click`, () => app.driver.executeScript(`const el = document.querySelector(arguments[0]); el?.click(); return !!el;`, css), { alive: app.running });

  /** Runs `body` inside the order's frame (and, with `child`, inside its first frame), then returns to the page. */
  async function inFrame(body, { child = false } = {}) {
    const frame = await waitFor('the order frame', async () => (await app.driver.findElements(By.css(FRAME)))[0] ?? false, { alive: app.running });
    await app.driver.switchTo().frame(frame);
    try {
      if (child) await app.driver.switchTo().frame(0);
      return await app.driver.executeScript(body);
    } finally {
      await app.driver.switchTo().defaultContent();
    }
  }
  const appState = () =>
    inFrame(`return { url: location.href, user: sessionStorage.getItem('qxb-user'), orders: document.querySelectorAll('#orders:not([hidden]) .order').length,
                      signIn: !!document.querySelector('#sign-in:not([hidden])') };`);

  test('start, sign in inside the frame, keep it across pages, the search and the split view; stop discards it', async () => {
    await go('/digital-order-qxb');
    await waitForAddress(app, '/digital-order-qxb');
    assert.equal(await app.driver.executeScript(`return document.querySelector('${FRAME}');`), null, 'no frame before the start');
    await click(app, '#qxb-start:not([disabled])');
    // The demo notice does not hold the order up: the frame loads behind it.
    await waitFor('the web application loaded', () => pageLoads() === 1, { alive: app.running });
    await click(app, 'ion-alert.qxb-demo-alert button');
    const sandbox = await app.driver.executeScript(`return document.querySelector('${FRAME}').getAttribute('sandbox');`);
    assert.equal(sandbox, 'allow-scripts allow-same-origin allow-forms allow-downloads');
    const onPage = await waitShown('the frame over the page placeholder');

    await waitFor('the sign-in form', async () => (await appState()).signIn, { alive: app.running });
    await inFrame(`document.getElementById('user').value = 'dana'; document.getElementById('password').value = 'geheim';
                   document.getElementById('sign-in-button').click();`);
    assert.deepEqual(await appState(), { url: qxbUrl(), user: 'dana', orders: 3, signIn: false });
    await app.screenshot('qxb-signed-in.png');

    await go('/home');
    await waitForAddress(app, '/home');
    await waitParked('the frame parked off the page');
    await go('/digital-order-qxb');
    await waitShown('the frame back over the page placeholder');

    await clickInPage('tamorlink-ui-components-side-menu-search-button ion-button');
    await waitParked('the frame parked under the search overlay');
    await clickInPage('.search-overlay-close');
    await waitShown('the frame back after the search');

    await go('/documents/me');
    await waitForAddress(app, '/documents/me');
    const split = await waitShown('the frame in the documents split view');
    assert.notEqual(split.frame, onPage.frame, 'laid over the split area, not where the page was');
    await app.screenshot('qxb-split-view.png');
    assert.equal(pageLoads(), 1, 'still the first page load');
    assert.deepEqual(await appState(), { url: qxbUrl(), user: 'dana', orders: 3, signIn: false });

    await inFrame(`window.loadedOnce = true;`);
    await go('/digital-order-qxb');
    await click(app, '#qxb-stop');
    await waitFor('the frame removed', async () => (await app.driver.findElements(By.css(FRAME))).length === 0, { alive: app.running });
    await click(app, '#qxb-start:not([disabled])');
    await waitFor('a fresh page load', () => pageLoads() === 2, { alive: app.running });
    await click(app, 'ion-alert.qxb-demo-alert button');
    // A new document: the old one's state is gone (the sign-in lives on in the window's session storage).
    await waitFor('the new document', async () => (await inFrame(`return document.readyState === 'complete' && window.loadedOnce === undefined;`)), { alive: app.running });
  });

  test('a hostile page in the frame reaches nothing of the program; our scheme and javascript: addresses stay blank', async () => {
    const appData = join(app.dirs.data, 'de.tamor.TamorLink');
    fake.data.qxb.probe = { assetUrl: await app.driver.executeScript('return window.__HOST_INTERNALS__.convertFileSrc(arguments[0]);', join(appData, STORED)) };
    await go('/digital-order-qxb');
    await waitForAddress(app, '/digital-order-qxb');
    if ((await app.driver.findElements(By.css(FRAME))).length === 0) await click(app, '#qxb-start:not([disabled])');
    const handles = await app.driver.getAllWindowHandles();

    // The operator's page sends its frame to the probe of its own origin.
    await inFrame(`location.href = ${JSON.stringify(qxbUrl('probe'))};`);
    const [report] = await waitFor('the probe report', () => fake.data.qxb.reports?.length ? fake.data.qxb.reports : false, { alive: app.running, limitMs: 30_000 });

    await writeFile(join(artifactsDir, 'qxb-probe-report.json'), JSON.stringify(report, null, 2));
    assert.equal(report.globals.value, 'undefined,undefined,undefined');
    for (const name of ['parent internals', 'top internals', 'parent document', 'top location', 'ipc path', 'own scheme page', 'stored document', 'top navigation', 'top to own scheme']) {
      assert.ok(report[name].error, `${name} refused: ${JSON.stringify(report[name])}`);
    }
    for (const name of ['channel guess', 'channel @@BRIDGE_TOKEN@@', 'channel ', 'channel null', 'channel sql', 'channel opener']) {
      assert.doesNotMatch(JSON.stringify(report[name]), /"ok":true/, name);
    }
    assert.equal(report['window.open'].value, 'null');
    assert.doesNotMatch(report['child frame'].value ?? report['child frame'].error, /readable tamorlink/);

    // No trace at the program: nothing written, nothing opened, the page where it was, one window.
    // Its last move, sending its own frame to our pages, is refused: it stays on the probe.
    const [, after] = await waitFor('the probe after sending its frame to our pages', () => fake.data.qxb.reports.length > 1 ? fake.data.qxb.reports : false, { alive: app.running, limitMs: 20_000 });
    assert.deepEqual(after, { stayed: qxbUrl('probe') });
    assert.equal(existsSync(join(appData, 'data', 'probe-was-here')), false);
    assert.equal(existsSync(join(appData, STORED)), true);
    assert.equal(await address(app), '/digital-order-qxb');
    assert.deepEqual(await app.driver.getAllWindowHandles(), handles);
    assert.deepEqual(await openedUrls(), []);
    assert.equal(fake.requests().filter((r) => /opened|popup|navigated/.test(r.path)).length, 0);
    assert.equal(app.running(), true);
    // Neither the frame nor its child shows a client: our documents refuse to be framed.
    const framed = `return { url: location.href, client: !!document.querySelector('client-root'), app: !!document.querySelector('client-app') };`;
    for (const child of [false, true]) {
      const inside = await inFrame(framed, { child }).catch((error) => ({ unreachable: String(error.name) }));
      assert.equal(inside.client ?? false, false, `no client in the ${child ? 'child ' : ''}frame: ${JSON.stringify(inside)}`);
    }
    assert.deepEqual(await app.driver.getAllWindowHandles(), handles);

    await click(app, '#qxb-stop');
    const key = `${user.id}_7_client_configuration`;
    for (const url of ['tamorlink://localhost/home', `javascript:top.location.href='https://other.tamor-sync.test/navigated'`]) {
      fake.data.clientConfiguration = { qxbDigitalOrder: { url, mode: 'demo' } };
      await inPage(app.driver, `${KV}
        await run('readwrite', (store) => store.put(args[0], args[1]));
        db.close();
        return true;`, fake.data.clientConfiguration, key);
      await app.driver.get(`${OWN_ORIGIN}/digital-order-qxb`);
      await click(app, '#qxb-start:not([disabled])');
      await click(app, 'ion-alert.qxb-demo-alert button');
      const blank = await waitFor(`a blank frame for ${url}`, async () => {
        const src = await app.driver.executeScript(`return document.querySelector('${FRAME}')?.getAttribute('src') ?? null;`);
        return src === null ? false : { src, inside: await inFrame(framed) };
      }, { alive: app.running });
      assert.deepEqual(blank, { src: '', inside: { url: 'about:blank', client: false, app: false } }, url);
      assert.equal(await address(app), '/digital-order-qxb');
      await click(app, '#qxb-stop');
    }
    assert.equal(fake.requests().filter((r) => /navigated/.test(r.path)).length, 0);
    assert.deepEqual(await app.driver.getAllWindowHandles(), handles);
  });
});
