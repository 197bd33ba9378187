// The program's shell as a person and the page see it: start page, bridge answers, window,
// close requests, local documents and foreign frames.
import assert from 'node:assert/strict';
import { truncateSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  OWN_ORIGIN,
  frameReport,
  inPage,
  requestWindowClose,
  screenSize,
  startHost,
  waitFor,
  waitForStartPage,
  xWindowInfo,
} from './harness.mjs';

const LIMIT = { timeout: 120_000 };
const SAMPLE = '0123456789abcdefghij';

describe('a running program', LIMIT, () => {
  let app;
  before(async () => {
    app = await startHost({
      name: 'shell',
      files: { 'data/sample.txt': SAMPLE, 'data/cut.bin': '', 'databases/sample.sqlite': 'not for the page' },
    });
  });
  after(() => app?.stop());

  test('the start page arrives as HTML and shows the heading', async () => {
    const page = await inPage(
      app.driver,
      `const response = await fetch(location.href);
       return { status: response.status, type: response.headers.get('content-type'),
                documentType: document.contentType, frame: document.querySelector('client-app') !== null,
                desktop: window.isDesktopHost };`,
    );
    assert.deepEqual(page, {
      status: 200,
      type: 'text/html',
      documentType: 'text/html',
      frame: true,
      desktop: true,
    });
    assert.deepEqual(await app.invoke('plugin:window|title', { label: 'main' }), { ok: true, value: 'Tamor|Link' });
    assert.equal((await xWindowInfo(await app.windowId())).title, 'Tamor|Link');
    await app.screenshot('start-page.png');
  });

  test('a client route reload gets the start page', async () => {
    await app.driver.get(`${OWN_ORIGIN}/documents`);
    // Nobody is logged in, so the frame shows the server registration.
    assert.match(await waitForStartPage(app), /^(Server Registration|loginForm\.)/);
    const page = await inPage(
      app.driver,
      `const response = await fetch('/documents');
       return { type: response.headers.get('content-type'), bridge: typeof window.__HOST_INTERNALS__.invoke };`,
    );
    assert.deepEqual(page, { type: 'text/html', bridge: 'function' });
  });

  test('refused commands reject with the host text', async () => {
    const cases = [
      [
        'get_pending_locations',
        {},
        'invalid args `afterSequence` for command `get_pending_locations`: command get_pending_locations missing required key afterSequence',
      ],
      ['plugin:fs|read_text_file', { path: '/etc/hostname' }, 'Command plugin:fs|read_text_file not allowed by ACL'],
      ['plugin:menu|new', {}, 'Command plugin:menu|new not found'],
    ];
    for (const [cmd, args, error] of cases) {
      assert.deepEqual(await app.invoke(cmd, args), { ok: false, error }, cmd);
    }
  });

  test('the program names itself', async () => {
    const cases = [
      ['plugin:app|name', 'TamorLink'],
      ['plugin:app|version', '1.1.2'],
      ['plugin:app|identifier', 'de.tamor.TamorLink'],
    ];
    for (const [cmd, value] of cases) {
      assert.deepEqual(await app.invoke(cmd), { ok: true, value }, cmd);
    }
    assert.equal(await app.driver.executeScript('return navigator.userAgent'), 'tamorlink');
  });

  test('documents under data load through the asset scheme, databases do not', async () => {
    const file = (relative) => join(app.dirs.appData, relative);
    const result = await inPage(
      app.driver,
      `const [dataPath, dbPath] = args;
       const read = async (path, init) => {
         const response = await fetch(window.__HOST_INTERNALS__.convertFileSrc(path), init);
         return { status: response.status, body: await response.text() };
       };
       return {
         whole: await read(dataPath),
         range: await read(dataPath, { headers: { Range: 'bytes=0-9' } }),
         parts: await read(dataPath, { headers: { Range: 'bytes=0-0,2-' } }),
         database: (await read(dbPath)).status,
       };`,
      file('data/sample.txt'),
      file('databases/sample.sqlite'),
    );
    const boundary = result.parts.body.slice(2, result.parts.body.indexOf('\r\n'));
    const part = (from, to) =>
      `Content-Type: text/plain\r\nContent-Range: bytes ${from}-${to}/${SAMPLE.length}\r\n\r\n${SAMPLE.slice(from, to + 1)}`;
    assert.deepEqual(result, {
      whole: { status: 200, body: SAMPLE },
      range: { status: 206, body: SAMPLE.slice(0, 10) },
      // Several ranges: the parts streamed from the file behind a boundary none of them holds.
      parts: {
        status: 206,
        body: `--${boundary}\r\n${part(0, 0)}\r\n--${boundary}\r\n${part(2, SAMPLE.length - 1)}\r\n--${boundary}--\r\n`,
      },
      database: 403,
    });
    assert.match(boundary, /^tamorlink-[0-9a-f]{64}$/);
  });

  test('a document cut short while it streams fails the page\'s read', async () => {
    // Sparse, so its size costs no disk; the page reads a first piece, then the file is cut.
    const file = join(app.dirs.appData, 'data/cut.bin');
    const cases = [
      ['whole', null, 200],
      ['two ranges, the second cut', 'bytes=0-99,1000000000-1999999999', 206],
    ];
    for (const [name, range, status] of cases) {
      truncateSync(file, 2_000_000_000);
      const started = await inPage(
        app.driver,
        `const [path, range] = args;
         const response = await fetch(window.__HOST_INTERNALS__.convertFileSrc(path), range ? { headers: { Range: range } } : {});
         window.__cutReader = response.body.getReader();
         await window.__cutReader.read();
         return response.status;`,
        file,
        range,
      );
      assert.equal(started, status, name);
      truncateSync(file, 1000);
      const rest = await inPage(
        app.driver,
        `try {
           while (!(await window.__cutReader.read()).done);
           return 'ended as if whole';
         } catch (e) {
           return e.name;
         }`,
      );
      assert.equal(rest, 'TypeError', name);
    }
  });

  test('asset responses are open to the own origin only', async () => {
    // A sandboxed frame has an opaque origin: the same fetch that works above must fail there,
    // so the response names our origin rather than everyone.
    const url = await app.driver.executeScript(
      'return window.__HOST_INTERNALS__.convertFileSrc(arguments[0])',
      join(app.dirs.appData, 'data/sample.txt'),
    );
    const report = await frameReport(
      app.driver,
      { sandbox: 'allow-scripts' },
      `fetch(${JSON.stringify(url)}).then((r) => report({ status: r.status }), (e) => report({ failed: e.name }));`,
    );
    assert.deepEqual(report, { failed: 'TypeError' });
  });

  describe('frames of other origins get no bridge', () => {
    let server;
    before(async () => {
      server = createServer((_req, res) => {
        res.writeHead(200, { 'content-type': 'text/html' });
        res.end(`<!doctype html><script>${probeScript}</script>`);
      });
      await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
    });
    after(() => new Promise((ok) => server.close(ok)));

    const frames = [
      ['a data: document', () => ({ src: `data:text/html,${encodeURIComponent(`<script>${probeScript}</script>`)}` })],
      ['a sandboxed inline document', () => ({ sandbox: 'allow-scripts' })],
      ['a loopback web page', () => ({ src: `http://127.0.0.1:${server.address().port}/` })],
    ];
    for (const [name, attributes] of frames) {
      test(name, async () => {
        const report = await frameReport(app.driver, attributes(), probeScript);
        assert.deepEqual(report.globals, ['undefined', 'undefined', 'undefined', 'undefined'], 'host globals in the frame');
        assert.equal(report.parent, 'blocked', 'the top page is reachable from the frame');
        assert.notEqual(report.post?.ok, true, `a forged call went through: ${JSON.stringify(report.post)}`);
        assert.equal(report.post?.value, undefined);
      });
    }
  });

  // Last in this group: it leaves the window out of full screen.
  test('the window opens full screen and leaves it at 1400 × 900', async () => {
    const screen = await screenSize();
    const windowId = await app.windowId();
    assert.deepEqual(await app.invoke('plugin:window|is_fullscreen', { label: 'main' }), { ok: true, value: true });
    const { width, height } = await xWindowInfo(windowId);
    assert.deepEqual({ width, height }, screen);

    assert.deepEqual(await app.invoke('plugin:window|set_fullscreen', { label: 'main', value: false }), {
      ok: true,
      value: null,
    });
    const size = await waitFor('the window to leave full screen', async () => {
      const fullscreen = await app.invoke('plugin:window|is_fullscreen', { label: 'main' });
      const inner = await app.invoke('plugin:window|inner_size', { label: 'main' });
      return fullscreen.value === false && inner.value.width !== screen.width ? inner : false;
    });
    assert.deepEqual(size, { ok: true, value: { width: 1400, height: 900 } });
    await app.screenshot('windowed.png');
  });
});

describe('a close request from the window manager', LIMIT, () => {
  test('reaches a listening page, which then closes the window', async () => {
    const app = await startHost({ name: 'close-listened' });
    try {
      await inPage(
        app.driver,
        `const host = window.__HOST_INTERNALS__;
         let allow;
         const allowed = new Promise((ok) => { allow = ok; });
         window.closeRequests = [];
         window.allowClose = allow;
         const handler = host.transformCallback(async (event) => {
           window.closeRequests.push(event);
           await allowed;
           await host.invoke('plugin:window|destroy', { label: 'main' });
         });
         await host.invoke('plugin:event|listen',
           { event: 'host://close-requested', target: { kind: 'Any' }, handler });`,
      );
      const windowId = await app.windowId();
      await requestWindowClose(windowId);
      const requests = await waitFor('the close event in the page', async () => {
        const seen = await app.driver.executeScript('return window.closeRequests');
        return seen.length ? seen : false;
      }, { alive: app.running });
      assert.equal(requests.length, 1);
      assert.equal(requests[0].event, 'host://close-requested');
      // The listener holds the window open until it decides.
      assert.equal(app.running(), true);
      assert.equal((await xWindowInfo(windowId)).title, 'Tamor|Link');

      // The window may go before the driver has its answer; the exit status tells.
      await app.driver.executeScript('setTimeout(() => window.allowClose(), 0)').catch(() => {});
      assert.deepEqual(await app.waitForExit(), { code: 0, signal: null });
    } finally {
      await app.stop();
    }
  });

  // The client listens for close requests itself: a request asks the page, which confirms.
  const shownAlert = (app) =>
    waitFor('the close confirmation', async () => {
      const alert = await app.driver.executeScript(
        // Buttons answer only once the alert has finished appearing.
        `const alert = document.querySelector('ion-alert.confirmation-alert');
         const wrapper = alert?.querySelector('.alert-wrapper');
         return wrapper && getComputedStyle(wrapper).opacity === '1' ? { header: alert.querySelector('.alert-title')?.textContent.trim() ?? '',
                          buttons: [...alert.querySelectorAll('button')].map((b) => b.textContent.trim()) } : null;`,
      );
      return alert ?? false;
    }, { alive: app.running });
  const alertCount = (app) => app.driver.executeScript("return document.querySelectorAll('ion-alert.confirmation-alert').length");
  const press = (app, selector) =>
    app.driver.executeScript(`setTimeout(() => document.querySelector('ion-alert.confirmation-alert ${selector}').click(), 0)`).catch(() => {});

  test('the client asks before closing: Cancel keeps the program, confirming ends it with 0', async () => {
    const app = await startHost({ name: 'close-confirmed' });
    try {
      // The listener is registered before routing starts, so before the start page shows.
      await waitForStartPage(app);
      const windowId = await app.windowId();
      await requestWindowClose(windowId);
      const alert = await shownAlert(app);
      assert.equal(alert.header, 'Close app?');
      assert.equal(alert.buttons.length, 2);
      // A second request while the question is open asks no second time.
      await requestWindowClose(windowId);
      assert.equal(await alertCount(app), 1);

      await press(app, 'button:not(.confirm-button)');
      await waitFor('the confirmation to close', async () => (await alertCount(app)) === 0, { alive: app.running });
      assert.equal(app.running(), true);
      assert.equal((await xWindowInfo(windowId)).title, 'Tamor|Link');

      await requestWindowClose(windowId);
      await shownAlert(app);
      await press(app, 'button.confirm-button');
      assert.deepEqual(await app.waitForExit(), { code: 0, signal: null });
    } finally {
      await app.stop();
    }
  });
});

// Runs in a foreign frame and reports what of the host it can reach.
const probeScript = `(async () => {
  const out = { globals: [typeof window.isDesktopHost, typeof window.__HOST_INTERNALS__,
                          typeof window.__HOST_EVENT_PLUGIN_INTERNALS__, typeof window.__hostCall] };
  try { out.parent = typeof parent.__HOST_INTERNALS__; } catch (e) { out.parent = 'blocked'; }
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tamorlink;
  if (!channel) {
    out.post = 'no channel';
  } else {
    try {
      const message = JSON.stringify({ token: '', cmd: 'plugin:app|name', args: {} });
      out.post = JSON.parse(await channel.postMessage(message));
    } catch (e) {
      out.post = { thrown: String(e) };
    }
  }
  parent.postMessage({ frameReport: out }, '*');
})();`;

