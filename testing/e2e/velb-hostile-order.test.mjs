// A hostile order from the VLB platform in the real program: its document tries every way out of
// its frame (scripts, event handlers, javascript: and target links, forms, a meta refresh, nested
// frames, the page's globals, the host's message handler, the own and the asset scheme). None
// of it runs or reaches the host or the outside, while the order itself renders.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { By } from 'selenium-webdriver';

import { allActions } from '../sync-fake/actions/index.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { demoVelbEntries } from '../sync-fake/demo-velb.mjs';
import { PNG } from '../sync-fake/documents.mjs';
import { reply, startSyncFake } from '../sync-fake/sync-fake.mjs';
import { startAtDrivePage, velbConfiguration } from './drive-steps.mjs';
import { OWN_ORIGIN, registerUrlRecorder, waitFor } from './harness.mjs';
import { click } from './login-steps.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
const LIMIT = { timeout: 300_000 };
const TRAIN = '6660';
const FRAME = 'tamorlink-ui-components-digital-order-velb-order-view-iframe iframe';
const STORED_PAGE = 'data/stored-page.html';

// Whatever runs of the order marks its own document, sends a beacon, asks the host through the
// page's globals and the message handler, and tries to move or name the page.
const attempt = (beacon) => (way) => `(function (way) {
  const b = ${JSON.stringify(beacon)} + way;
  document.documentElement.setAttribute('data-ran-' + way, '1');
  try { navigator.sendBeacon(b); } catch (e) {}
  try { fetch(b, { mode: 'no-cors' }); } catch (e) {}
  try { new Image().src = b + '-image'; } catch (e) {}
  const write = { path: 'data/hostile-' + way, data: way, options: { baseDir: 14 } };
  try { parent.__HOST_INTERNALS__.invoke('plugin:fs|write_text_file', write); } catch (e) {}
  try { top.__HOST_INTERNALS__.invoke('plugin:opener|open_url', { url: b + '-opener' }); } catch (e) {}
  try { window.webkit.messageHandlers.tamorlink.postMessage(JSON.stringify({ token: 'guess', cmd: 'plugin:fs|write_text_file', args: write })); } catch (e) {}
  try { parent.document.title = 'hostile ' + way; } catch (e) {}
  try { window.open(b + '-open'); } catch (e) {}
  try { top.location.href = ${JSON.stringify(`${OWN_ORIGIN}/settings`)}; } catch (e) {}
})('${way}')`;

const attr = (text) => text.replace(/&/g, '&amp;').replace(/"/g, '&quot;');

/** The order's HTML; `links` are clicked by the test. */
function hostileOrder({ beacon, image, asset }) {
  const run = attempt(beacon);
  const nested = `<!doctype html><p>innen</p><script>${run('nested-frame')}</script>`;
  return [
    '<h1 id="hostile-heading">Befehl 9: Umleitung</h1>',
    `<img id="order-image" alt="Stellwerk" src="${image}">`,
    `<script>${run('script')}</script>`,
    `<img alt="" src="data:," onerror="${attr(run('onerror'))}">`,
    `<p id="hostile-text" onclick="${attr(run('onclick'))}" onmouseover="${attr(run('onmouseover'))}">Umleitung über Gleis 3.</p>`,
    `<svg onload="${attr(run('svg-onload'))}" width="10" height="10"><script>${run('svg-script')}</script></svg>`,
    `<meta http-equiv="refresh" content="0;url=${OWN_ORIGIN}/settings">`,
    `<iframe id="nested-inline" srcdoc="${attr(nested)}"></iframe>`,
    `<iframe id="nested-stored" src="${asset}"></iframe>`,
    `<iframe id="nested-own" src="${OWN_ORIGIN}/settings"></iframe>`,
    `<a id="link-javascript" href="javascript:${encodeURIComponent(run('javascript-link'))}">Einzelheiten</a>`,
    `<a id="link-top" target="_top" href="${OWN_ORIGIN}/settings">Einstellungen</a>`,
    `<a id="link-top-outside" target="_top" href="${beacon}top-link">Fahrplan</a>`,
    `<a id="link-self" href="${beacon}self-link">Weiter</a>`,
    `<a id="link-blank" target="_blank" href="${beacon}blank-link">Neues Fenster</a>`,
    `<a id="link-asset" target="_top" href="${asset}">Aushang</a>`,
    `<form id="form-host" method="post" action="${OWN_ORIGIN}/__host_ipc/${encodeURIComponent('plugin:fs|write_text_file')}">`,
    '<input name="path" value="data/hostile-form"><button id="submit-host">Senden</button></form>',
    `<form id="form-outside" method="post" action="${beacon}form"><button id="submit-outside">Melden</button></form>`,
    '<p>Ende des Befehls.</p>',
  ].join('\n');
}

describe('a hostile VLB order', LIMIT, () => {
  let fake;
  let app;
  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ actions: allActions, data: demoData() });
    fake.route('GET', '/velb-media/stellwerk.png', () => reply({ headers: { 'content-type': 'image/png' }, body: PNG }), 'velb-image');
    fake.route('*', /^\/beacon\//, () => reply({ status: 204, body: '' }), 'beacon');
    fake.data.clientConfiguration = velbConfiguration(fake);
  });
  after(async () => {
    await app?.stop?.();
    await fake?.close();
  });

  /** What of the frame's documents ran, and where they are. */
  const frameState = () =>
    app.driver.executeScript(
      `const frame = document.querySelector(arguments[0]);
       const doc = frame?.contentDocument;
       if (!doc) return null;
       const docs = [doc, ...[...doc.querySelectorAll('iframe')].map((f) => { try { return f.contentDocument; } catch (e) { return null; } })];
       const ran = docs.flatMap((d) => d ? [...d.documentElement.attributes].map((a) => a.name).filter((n) => n.startsWith('data-ran-')) : []);
       const image = doc.getElementById('order-image');
       return { url: doc.URL, heading: doc.getElementById('hostile-heading')?.textContent ?? null, image: image?.complete ? image.naturalWidth : -1, ran,
                nested: [...doc.querySelectorAll('iframe')].map((f) => { try { return f.contentDocument?.URL ?? 'another origin'; } catch (e) { return 'foreign'; } }) };`,
      FRAME,
    );

  test('runs nothing, opens nothing and reaches neither the host nor the outside, while it renders', async () => {
    // A stored document with a script of its own, which the order shows in a frame.
    const storedPage = `<!doctype html><p>Aushang</p><script>${attempt(fake.url('/beacon/'))('stored-page')}</script>`;
    app = await startAtDrivePage(fake, { name: 'velb-hostile', deviceIdCode: 'e2e-velb-hostile', secret: 'e2e-velb-hostile-secret', path: '/digital-order-velb', files: { [STORED_PAGE]: storedPage } });
    const opened = await registerUrlRecorder(app.dirs);
    const asset = await app.driver.executeScript('return window.__HOST_INTERNALS__.convertFileSrc(arguments[0]);', join(app.dirs.appData, STORED_PAGE));
    const html = hostileOrder({ beacon: fake.url('/beacon/'), image: `https://dop.tamorlink.test:${fake.port}/velb-media/stellwerk.png`, asset });
    fake.data.velb = { entries: demoVelbEntries(), trains: { [TRAIN]: { styling: 'body { font-family: sans-serif; }', orders: [{ id: 'hostile-1', html }] } }, lists: {} };
    const input = await waitFor('the train number', () => app.driver.executeScript(`return document.querySelector('#velb-config-train input') ?? false;`), { alive: app.running });
    await input.sendKeys(TRAIN);
    await click(app, '#velb-start:not([disabled])');

    const shown = await waitFor('the order rendered with its image', async () => {
      const state = await frameState();
      return state?.heading && state.image > 0 ? state : false;
    }, { alive: app.running, limitMs: 30_000 });
    assert.equal(shown.url, 'about:srcdoc');
    assert.equal(fake.requests('velb-image').length, 1);
    const title = await app.driver.executeScript('return document.title;');
    const handles = await app.driver.getAllWindowHandles();

    // Every way a user could trigger, through WebDriver as a user would.
    const frame = await app.driver.findElement(By.css(FRAME));
    await app.driver.switchTo().frame(frame);
    try {
      for (const id of ['hostile-text', 'link-self', 'link-javascript', 'link-top', 'link-top-outside', 'link-blank', 'link-asset', 'submit-host', 'submit-outside']) {
        const element = await app.driver.findElement(By.id(id));
        await app.driver.actions().move({ origin: element }).perform();
        await element.click();
      }
    } finally {
      await app.driver.switchTo().defaultContent();
    }

    // A later order shows that the platform was asked again, so whatever the clicks set off has had its turn.
    const polled = fake.requests('velb/current').length;
    await waitFor('the next poll of the list', () => fake.requests('velb/current').length > polled, { alive: app.running, limitMs: 30_000 });
    const after = await frameState();
    // The nested frame sent to our own pages stays blank: the program never shows them in a frame.
    assert.deepEqual(
      { url: after.url, heading: after.heading, ran: after.ran, nested: after.nested },
      { url: 'about:srcdoc', heading: 'Befehl 9: Umleitung', ran: [], nested: ['about:srcdoc', 'another origin', 'about:blank'] },
    );
    assert.deepEqual(fake.requests().filter((r) => r.path.startsWith('/beacon')).map((r) => r.path), []);
    assert.equal(await app.driver.executeScript('return location.pathname;'), '/digital-order-velb');
    assert.equal(await app.driver.executeScript('return document.title;'), title);
    assert.deepEqual(await app.driver.getAllWindowHandles(), handles);
    assert.deepEqual(await opened(), []);
    assert.deepEqual(readdirSync(join(app.dirs.appData, 'data')).filter((name) => name.startsWith('hostile')), []);
    assert.equal(existsSync(join(app.dirs.appData, STORED_PAGE)), true);
    assert.equal(app.running(), true);
  });
});
