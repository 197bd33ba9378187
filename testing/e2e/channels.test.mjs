// The page's calls on both ways they travel: the direct channel of the web process extension,
// and, for a program without the extension beside it, script messages and requests to the own
// scheme. Both must admit and refuse exactly the same calls with the same answers. (A call
// dropped unanswered is settled with "channel closed" on both; no page can make the host drop
// one, so that is covered where the channels are built, in the core tests.)
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile, rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { startTestServer } from '../servers/test-https-server.mjs';
import { OWN_ORIGIN, inPage, startHost, startHostWithoutExtension, waitForStartPage } from './harness.mjs';

const LIMIT = { timeout: 120_000 };
const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
const REFUSED = 'the bridge is not available to this page';

// What a page script can reach of the host, in the page or in a frame of it.
const REACH = `(w) => [typeof w.__HOST_INTERNALS__, typeof w.__hostCall, typeof w.isDesktopHost]`;

const channels = [
  ['the direct channel', (name) => startHost({ name, env: { TAMORLINK_DIRECT_CHANNEL: '1' } })],
  ['script messages and requests', (name) => startHostWithoutExtension({ name })],
];

for (const [channel, start] of channels) {
  describe(`calls over ${channel}`, LIMIT, () => {
    let app;
    let server;
    let https;
    before(async () => {
      await promisify(execFile)(setupScript);
      https = await startTestServer();
      server = createServer((_req, res) => {
        res.writeHead(200, { 'content-type': 'text/html' });
        res.end('<!doctype html><title>foreign</title>');
      });
      await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
      app = await start(`channels-${channel.split(' ')[1]}`);
    });
    after(async () => {
      await app?.stop();
      await new Promise((ok) => server?.close(ok) ?? ok());
      await https?.close();
    });

    test('admitted calls get their answers, refused ones the host text', async () => {
      const cases = [
        ['plugin:app|version', {}, { ok: true, value: '1.1.2' }],
        ['plugin:fs|mkdir', { path: 'data/sub', options: { baseDir: 14, recursive: true } }, { ok: true, value: null }],
        ['plugin:fs|exists', { path: 'data/sub', options: { baseDir: 14 } }, { ok: true, value: true }],
        ['plugin:fs|read_text_file', { path: '/etc/hostname' }, { ok: false, error: 'Command plugin:fs|read_text_file not allowed by ACL' }],
        ['plugin:menu|new', {}, { ok: false, error: 'Command plugin:menu|new not found' }],
        // Only a known name exactly: not the known name before a NUL.
        ['plugin:app|name\u0000x', {}, { ok: false, error: 'Command plugin:app|name\u0000x not allowed by ACL' }],
        ['get_pending_locations\u0000', { afterSequence: 0 }, { ok: false, error: 'Command get_pending_locations\u0000 not allowed by ACL' }],
        ['plugin:fs|remove', { path: '/etc/hostname' }, { ok: false, error: 'forbidden path: /etc/hostname' }],
        ['plugin:resources|close', { rid: 987654 }, { ok: false, error: 'resource id 987654 is invalid' }],
      ];
      for (const [cmd, args, expected] of cases) assert.deepEqual(await app.invoke(cmd, args), expected, cmd);
    });

    test('bytes travel both ways unchanged, empty ones too', async () => {
      const sizes = [0, 1, 70_000, 1_500_000];
      const pattern = (size) => Buffer.from(Array.from({ length: size }, (_, i) => (i * 13 + size) & 255));
      const out = await inPage(
        app.driver,
        `const [sizes, port] = args;
         const invoke = window.__HOST_INTERNALS__.invoke;
         const written = [], read = [];
         for (const size of sizes) {
           const data = new Uint8Array(size);
           for (let i = 0; i < size; i++) data[i] = (i * 13 + size) & 255;
           const rid = await invoke('plugin:fs|open', { path: 'data/b' + size, options: { baseDir: 14, write: true, create: true } });
           written.push(await invoke('plugin:fs|write', { rid, data }));
           await invoke('plugin:resources|close', { rid });

           const request = await invoke('plugin:http|fetch', { clientConfig: { method: 'GET', url: 'https://files.tamorlink.test:' + port + '/bytes/' + size, headers: [], data: null } });
           const head = await invoke('plugin:http|fetch_send', { rid: request });
           let total = 0, intact = true;
           for (;;) {
             const chunk = new Uint8Array(await invoke('plugin:http|fetch_read_body', { rid: head.rid }));
             if (chunk.length === 1 && chunk[0] === 1) break;
             for (let i = 0; i < chunk.length - 1; i++) intact &&= chunk[i] === (total + i) % 251;
             total += chunk.length - 1;
           }
           read.push([total, intact]);
         }
         return { written, read };`,
        sizes,
        https.port,
      );
      assert.deepEqual(out, { written: sizes, read: sizes.map((size) => [size, true]) });
      for (const size of sizes) assert.ok((await readFile(join(app.dirs.appData, 'data', `b${size}`))).equals(pattern(size)), `file of ${size}`);
    });

    test("a call's page functions are called back before its answer, in the order the host made them", async () => {
      const sizes = [0, 300_000];
      const heard = await inPage(
        app.driver,
        `const [sizes, port] = args;
         const internals = window.__HOST_INTERNALS__;
         const runs = [];
         for (const size of sizes) {
           const events = [];
           const listen = (name) => internals.transformCallback((value) => events.push([name, name === 'head' ? value.status : value]));
           const answer = await internals.invoke('plugin:http|fetch', {
             clientConfig: { method: 'GET', url: 'https://files.tamorlink.test:' + port + '/bytes/' + size, headers: [], data: null },
             send: true,
             intoFile: { path: 'data/c' + size + '.download', renameTo: 'data/c' + size, options: { baseDir: 14 }, onHead: listen('head'), onReceived: listen('received') },
           });
           events.push(['answer', answer.written]);
           runs.push(events);
         }
         return runs;`,
        sizes,
        https.port,
      );
      assert.deepEqual(heard, sizes.map((size) => [['head', 200], ['received', size], ['answer', size]]));
    });

    test('calls with a wrong token are refused on every way in', async () => {
      const answers = await inPage(
        app.driver,
        `const post = window.webkit.messageHandlers.tamorlink;
         const message = JSON.parse(await post.postMessage(JSON.stringify({ token: 'not-the-token', cmd: 'plugin:app|version', args: {} })));
         const response = await fetch('/__host_ipc/' + encodeURIComponent('plugin:app|version'), {
           method: 'POST', body: new Uint8Array(1), headers: { 'X-Host-Token': 'not-the-token' } });
         return { message, request: [response.headers.get('X-Host-Result'), await response.text()] };`,
      );
      assert.deepEqual(answers, { message: { ok: false, error: REFUSED }, request: ['error', REFUSED] });
    });

    test('a frame inside our page has no bridge of its own', async () => {
      const reach = await inPage(
        app.driver,
        `const frame = document.createElement('iframe');
         frame.srcdoc = '<!doctype html><p>inner</p>';
         await new Promise((ok) => { frame.onload = ok; document.body.appendChild(frame); });
         const got = (${REACH})(frame.contentWindow);
         frame.remove();
         return got;`,
      );
      assert.deepEqual(reach, ['undefined', 'undefined', 'undefined']);
    });

    test('the window refuses a page other than our own, and ours has it all after a new load', async () => {
      await app.driver.get(`http://127.0.0.1:${server.address().port}/`).catch(() => {});
      assert.equal(await app.driver.executeScript('return location.origin'), OWN_ORIGIN);

      await app.driver.get(`${OWN_ORIGIN}/`);
      await waitForStartPage(app);
      assert.deepEqual(await app.driver.executeScript(`return (${REACH})(window);`), ['object', 'undefined', 'boolean']);
      assert.deepEqual(await app.invoke('plugin:app|name'), { ok: true, value: 'TamorLink' });
      const written = await inPage(
        app.driver,
        `const invoke = window.__HOST_INTERNALS__.invoke;
         const rid = await invoke('plugin:fs|open', { path: 'data/back.bin', options: { baseDir: 14, write: true, create: true } });
         return invoke('plugin:fs|write', { rid, data: new Uint8Array(100_000).fill(9) });`,
      );
      assert.equal(written, 100_000);
    });
  });
}

// The host answers a web process's request for a direct channel by starting a thread to serve
// it. When that thread cannot start, the page keeps to the slower ways and the program runs on.
describe('a direct channel whose reader cannot start', LIMIT, () => {
  let app;
  const shim = join(tmpdir(), `refuse-reader-thread-${process.pid}.so`);
  before(async () => {
    const here = dirname(fileURLToPath(import.meta.url));
    await promisify(execFile)('cc', ['-shared', '-fPIC', '-O1', '-o', shim, join(here, 'fixtures', 'refuse-reader-thread.c'), '-ldl']);
    app = await startHost({ name: 'channels-no-reader', env: { TAMORLINK_DIRECT_CHANNEL: '1', LD_PRELOAD: shim } });
  });
  after(async () => {
    await app?.stop();
    await rm(shim, { force: true });
  });

  test('leaves the page on the slower ways, and calls still get their answers', async () => {
    assert.deepEqual(await app.invoke('plugin:app|version'), { ok: true, value: '1.1.2' });
    const written = await inPage(
      app.driver,
      `const invoke = window.__HOST_INTERNALS__.invoke;
       await invoke('plugin:fs|mkdir', { path: 'data', options: { baseDir: 14, recursive: true } });
       const rid = await invoke('plugin:fs|open', { path: 'data/slow.bin', options: { baseDir: 14, write: true, create: true } });
       return invoke('plugin:fs|write', { rid, data: new Uint8Array(70_000).fill(3) });`,
    );
    assert.equal(written, 70_000);
    assert.match(app.output(), /a request for a call channel failed/);
    assert.equal(app.running(), true);
  });
});

