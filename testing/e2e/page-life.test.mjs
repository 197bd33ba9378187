// The window outlives its page: a web process killed from outside, reloads, a link in server
// HTML that would take the window elsewhere, other addresses the window is sent to, a file
// dragged onto it.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

import {
  OWN_ORIGIN,
  hostBinary,
  inPage,
  registerUrlRecorder,
  requestWindowClose,
  startHost,
  waitFor,
  waitForStartPage,
} from './harness.mjs';
import { clientBack, killWebProcess } from './web-process-steps.mjs';

const LIMIT = { timeout: 180_000 };
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const run = promisify(execFile);

const lines = (app, pattern) => app.output().split('\n').filter((line) => pattern.test(line));

// The client's own close confirmation.
const confirmation = (app) =>
  waitFor('the close confirmation', async () => {
    const shown = await app.driver.executeScript(
      `const wrapper = document.querySelector('ion-alert.confirmation-alert .alert-wrapper');
       return wrapper && getComputedStyle(wrapper).opacity === '1' ? document.querySelectorAll('ion-alert.confirmation-alert').length : 0;`,
    );
    return shown || false;
  }, { alive: app.running });

async function closeThroughTheClient(app) {
  await requestWindowClose(await app.windowId());
  assert.equal(await confirmation(app), 1);
  await app.driver
    .executeScript(`setTimeout(() => document.querySelector('ion-alert.confirmation-alert button.confirm-button').click(), 0)`)
    .catch(() => {});
  assert.deepEqual(await app.waitForExit(), { code: 0, signal: null });
}

describe('a lost web process', LIMIT, () => {
  test('the client comes back, and a close request then asks it and closes', async () => {
    const app = await startHost({ name: 'page-life-crash' });
    try {
      await clientBack(app, await killWebProcess(app));
      assert.equal(lines(app, /The web process crashed: the client is loaded again\./).length, 1);
      await closeThroughTheClient(app);
    } finally {
      await app.stop();
    }
  });

  test('a second loss soon after the reload closes the window with an error and a failed exit', async () => {
    const app = await startHost({ name: 'page-life-crash-loop' });
    try {
      // A web process killed while WebKit still sets it up ends the whole program inside WebKit
      // (readPIDFromPeer); the loss to test is of a page that is back.
      await clientBack(app, await killWebProcess(app));
      assert.equal(lines(app, /the client is loaded again/).length, 1);
      await killWebProcess(app);
      // A launcher or service manager sees the failure; a close by the user or the page exits with 0.
      assert.deepEqual(await app.waitForExit(), { code: 70, signal: null });
      assert.equal(lines(app, /The web process crashed again within 30 s of the last reload: the window closes \(exit status 70\)\./).length, 1);
    } finally {
      await app.stop();
    }
  });
});

describe('reloads of the client', LIMIT, () => {
  test('ten reloads leave the listeners of one page, and a close request asks once', async () => {
    const app = await startHost({ name: 'page-life-reloads' });
    try {
      for (let i = 1; i <= 10; i++) {
        await app.driver.executeScript('window.before = true; location.reload();');
        await waitFor(`reload ${i}`, async () =>
          (await app.driver.executeScript('return !window.before && !!window.__HOST_INTERNALS__;').catch(() => false)) &&
          (await waitForStartPage(app)),
        { alive: app.running });
      }
      // Each reload forgets what the page before had, no more: nothing piles up.
      const forgotten = lines(app, /The page is gone: its \d+ event listeners are forgotten\./).map((line) => Number(line.match(/its (\d+)/)[1]));
      assert.equal(forgotten.length, 10);
      assert.ok(forgotten[0] >= 1, `${forgotten}`);
      assert.deepEqual(forgotten, Array(10).fill(forgotten[0]));
      await closeThroughTheClient(app);
    } finally {
      await app.stop();
    }
  });
});

describe('addresses other than the own pages', LIMIT, () => {
  test('a plain link to another address goes to the desktop handler and the client stays', async () => {
    const app = await startHost({ name: 'page-life-links' });
    try {
      const openedUrls = await registerUrlRecorder(app.dirs);
      const url = 'https://news.tamorlink.test/baustelle?ab=montag';
      // As the news HTML arrives: a plain link, its target removed by the sanitiser.
      await inPage(
        app.driver,
        `const a = document.createElement('a');
         a.id = 'news-link';
         a.href = args[0];
         a.textContent = 'Baustelle Nordring';
         a.style.cssText = 'position: fixed; top: 40px; left: 40px; z-index: 99999; font-size: 40px; background: white;';
         document.body.append(a);
         return true;`,
        url,
      );
      const link = await app.driver.findElement({ css: '#news-link' });
      await link.click();
      await waitFor('the desktop handler to get the address', async () => (await openedUrls()).includes(url));
      await sleep(500);
      assert.equal(await app.driver.executeScript('return location.origin'), OWN_ORIGIN);
      assert.ok(await waitForStartPage(app));
      assert.deepEqual(await openedUrls(), [url]);
    } finally {
      await app.stop();
    }
  });

  test('the window refuses to go to any other address and keeps its page', async () => {
    const app = await startHost({ name: 'page-life-addresses' });
    try {
      // [case, address, whether the page stays: else the client is loaded again]
      const cases = [
        ['another site', 'https://news.tamorlink.test/', true],
        ['a file', 'file:///etc/hostname', true],
        ['a data address', 'data:text/html,<title>replaced</title>', true],
        ['an unknown scheme', 'sms:+41000000000', true],
        ['a served asset', 'asset://localhost/%2Fetc%2Fhostname', true],
        ['an empty page, which has no response to refuse', 'about:blank', false],
      ];
      for (const [name, address, stays] of cases) {
        await app.driver.executeScript(`window.stillHere = ${JSON.stringify(name)}; location.href = arguments[0];`, address);
        await sleep(1500);
        const seen = await waitFor(name, async () => {
          const now = await app.driver.executeScript('return [location.origin, window.stillHere ?? null]').catch(() => null);
          return now?.[0] === OWN_ORIGIN && (await waitForStartPage(app)) ? now : false;
        }, { alive: app.running });
        assert.deepEqual(seen, [OWN_ORIGIN, stays ? name : null], name);
      }
      assert.equal(lines(app, /The window was sent to another address: the client is loaded again\./).length, 1);
    } finally {
      await app.stop();
    }
  });
});

describe('a file dragged onto the window', LIMIT, () => {
  test('is refused by the host: the page sees no drag and the window keeps its page', async () => {
    const app = await startHost({ name: 'page-life-drop' });
    let source;
    try {
      // Out of full screen, so that the source window shows beside it.
      await app.invoke('plugin:window|set_fullscreen', { label: 'main', value: false });
      await inPage(
        app.driver,
        `window.drags = [];
         for (const type of ['dragenter', 'dragover', 'dragleave', 'drop']) window.addEventListener(type, () => window.drags.push(type), true);
         return true;`,
      );
      const dropped = join(app.dirs.root, 'Dropped.txt');
      await writeFile(dropped, 'dropped\n');
      source = spawn(join(dirname(hostBinary()), 'drag_file'), [pathToFileURL(dropped).href], { stdio: ['ignore', 'pipe', 'inherit'] });
      let said = '';
      source.stdout.on('data', (chunk) => {
        said += chunk;
      });
      await waitFor('the drag source', () => said.includes('ready') || false);
      const from = await waitFor('the source window', async () => {
        const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^drag source$']).catch(() => ({ stdout: '' }));
        return stdout.trim().split(/\s+/).filter(Boolean)[0] ?? false;
      });
      const centre = async (id) => {
        const { stdout } = await run('xdotool', ['getwindowgeometry', '--shell', id]);
        const f = Object.fromEntries(stdout.trim().split('\n').map((line) => line.split('=')));
        return [Number(f.X) + Math.floor(Number(f.WIDTH) / 2), Number(f.Y) + Math.floor(Number(f.HEIGHT) / 2)];
      };
      const [sx, sy] = await centre(from);
      const [tx, ty] = await centre(await app.windowId());
      await run('xdotool', ['mousemove', '--sync', String(sx), String(sy)]);
      await run('xdotool', ['mousedown', '1']);
      for (let step = 1; step <= 20; step++) {
        const x = Math.round(sx + ((tx - sx) * step) / 20);
        const y = Math.round(sy + ((ty - sy) * step) / 20);
        await run('xdotool', ['mousemove', String(x), String(y)]);
        await sleep(60);
      }
      await sleep(300);
      await run('xdotool', ['mouseup', '1']);
      await waitFor('the end of the drag', () => said.includes('drag-end') || false);
      await sleep(1000);

      assert.equal(lines(app, /A drag over the window is refused: the program takes no drops\./).length, 1, 'the drag reached the window');
      assert.match(said, /drag-failed/, 'nobody took the file');
      assert.deepEqual(await app.driver.executeScript('return [location.origin, window.drags]'), [OWN_ORIGIN, []]);
      assert.ok(await waitForStartPage(app));
    } finally {
      source?.kill();
      await app.stop();
    }
  });
});
