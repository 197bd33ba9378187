// The HTTP command set from the page: a streamed download from the loopback HTTPS test server
// under a test domain, a form post, and a refused address.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { startTestServer } from '../servers/test-https-server.mjs';
import { APP_ID, inPage, startHost } from './harness.mjs';

const LIMIT = { timeout: 120_000 };
const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');

// fetch, send, then read until the end flag; the body is checked against the server's pattern.
const DOWNLOAD = `
  const [url] = args;
  const host = window.__HOST_INTERNALS__;
  const rid = await host.invoke('plugin:http|fetch',
    { clientConfig: { method: 'GET', url, headers: [], data: null } });
  const head = await host.invoke('plugin:http|fetch_send', { rid });
  let total = 0, chunks = 0, intact = true, buffers = true, endFlag = null;
  for (;;) {
    const answer = await host.invoke('plugin:http|fetch_read_body', { rid: head.rid });
    buffers = buffers && answer instanceof ArrayBuffer;
    const bytes = new Uint8Array(answer);
    const flag = bytes[bytes.length - 1];
    if (flag === 1) { endFlag = bytes.length; break; }
    for (let i = 0; i < bytes.length - 1; i += 1) intact = intact && bytes[i] === (total + i) % 251;
    total += bytes.length - 1;
    chunks += 1;
  }
  return { status: head.status, statusText: head.statusText, url: head.url,
           type: head.headers.find(([name]) => name === 'content-type')?.[1],
           total, chunks: chunks > 1, intact, buffers, endFlag };`;

describe('the HTTP set from the page', LIMIT, () => {
  let server;
  let app;
  before(async () => {
    await promisify(execFile)(setupScript);
    server = await startTestServer();
    app = await startHost({ name: 'http' });
  });
  after(async () => {
    await app?.stop();
    await server?.close();
  });

  const base = (host) => `https://${host}:${server.port}`;

  test('streams a download in chunks until the end flag', async () => {
    const url = `${base('files.tamorlink.test')}/bytes/3000000`;
    const result = await inPage(app.driver, DOWNLOAD, url);
    assert.deepEqual(result, {
      status: 200,
      statusText: 'OK',
      url,
      type: 'application/octet-stream',
      total: 3_000_000,
      chunks: true,
      intact: true,
      buffers: true,
      endFlag: 1,
    });
  });

  test('posts bytes given as a list of numbers', async () => {
    const result = await inPage(
      app.driver,
      `const [url] = args;
       const host = window.__HOST_INTERNALS__;
       const rid = await host.invoke('plugin:http|fetch', { clientConfig: {
         method: 'POST', url, data: [0, 1, 2, 61, 255],
         headers: [['Content-Type', 'application/x-www-form-urlencoded'], ['sessionid', 's-1']] } });
       const head = await host.invoke('plugin:http|fetch_send', { rid });
       let text = '';
       for (;;) {
         const bytes = new Uint8Array(await host.invoke('plugin:http|fetch_read_body', { rid: head.rid }));
         if (bytes[bytes.length - 1] === 1) break;
         text += new TextDecoder().decode(bytes.subarray(0, bytes.length - 1), { stream: true });
       }
       const echo = JSON.parse(text);
       const header = (name) => echo.headers.find(([n]) => n === name)?.[1];
       return { method: echo.method, body: echo.body, type: header('content-type'), session: header('sessionid') };`,
      `${base('sync.tamor-sync.test')}/echo`,
    );
    assert.deepEqual(result, {
      method: 'POST',
      body: Buffer.from([0, 1, 2, 61, 255]).toString('base64'),
      type: 'application/x-www-form-urlencoded',
      session: 's-1',
    });
  });

  test('refuses addresses outside the two domains before any traffic', async () => {
    const before = server.requests().length;
    const refused = ['https://example.com/', `https://127.0.0.1:${server.port}/bytes/1`];
    for (const url of refused) {
      assert.deepEqual(
        await app.invoke('plugin:http|fetch', { clientConfig: { method: 'GET', url, headers: [], data: null } }),
        { ok: false, error: `url not allowed on the configured scope: ${url}` },
        url,
      );
    }
    assert.equal(server.requests().length, before);
  });
});

describe('the cookie jar at exit', LIMIT, () => {
  test('a download still running does not hold the program, and kept cookies are on disk', async () => {
    await promisify(execFile)(setupScript);
    const server = await startTestServer();
    const app = await startHost({ name: 'http-exit' });
    try {
      const base = `https://sync.tamor-sync.test:${server.port}`;
      const started = await inPage(
        app.driver,
        `const [base] = args;
         const host = window.__HOST_INTERNALS__;
         const send = async (url) => host.invoke('plugin:http|fetch_send', { rid: await host.invoke('plugin:http|fetch',
           { clientConfig: { method: 'GET', url, headers: [], data: null } }) });
         const cookie = await send(base + '/set-cookie?name=crew&value=c-7&maxAge=3600');
         const stalled = await send(base + '/stall');
         // A read that the server never answers stays open while the window closes.
         host.invoke('plugin:http|fetch_read_body', { rid: stalled.rid });
         return [cookie.status, stalled.status];`,
        base,
      );
      assert.deepEqual(started, [200, 200]);
      // What a confirmed close does (the client asks before a close request goes through).
      await app.driver
        .executeScript("setTimeout(() => window.__HOST_INTERNALS__.invoke('plugin:window|destroy', { label: 'main' }), 0)")
        .catch(() => {});
      assert.deepEqual(await app.waitForExit(), { code: 0, signal: null });
      const jar = await readFile(join(app.dirs.state, APP_ID, '.cookies'), 'utf8');
      assert.match(jar, /\tcrew\tc-7$/m);
    } finally {
      await app.stop();
      await server.close();
    }
  });
});
