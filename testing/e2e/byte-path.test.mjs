// Calls that carry or return bytes: through the web process extension beside the program, and
// through the request path of the own scheme when a program has no extension beside it. Both
// must give the page the same answers; a main frame of another origin gets neither.
// (Which path a call took is not visible to the page, so the tests look for the extension in the
// program's web process.)
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile, readdir } from 'node:fs/promises';
import { createServer } from 'node:http';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { startTestServer } from '../servers/test-https-server.mjs';
import { OWN_ORIGIN, inPage, startHost, startHostWithoutExtension, waitForStartPage } from './harness.mjs';

const LIMIT = { timeout: 120_000 };
const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
const DOWNLOAD = 300_000;

// The program as built, or a copy of it alone in a folder (so without its extension).
async function startProgram(name, withExtension) {
  return withExtension ? startHost({ name }) : startHostWithoutExtension({ name });
}

// Whether a web process below the program has the extension mapped.
async function extensionLoaded(pid) {
  const parents = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, 'utf8').catch(() => '');
    const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    parents.set(Number(entry), ppid);
  }
  const below = (p) => {
    for (let up = parents.get(p); up; up = parents.get(up)) if (up === pid) return true;
    return false;
  };
  for (const p of parents.keys()) {
    if (!below(p)) continue;
    const maps = await readFile(`/proc/${p}/maps`, 'utf8').catch(() => '');
    if (maps.includes('libtamorlink_web_extension.so')) return true;
  }
  return false;
}

// Large and small writes from views at odd offsets, a raw text payload with its path in the
// headers, a download read back in chunks, and a refused call with bytes.
const SCENARIO = `
  const [url, textPath] = args;
  const invoke = window.__HOST_INTERNALS__.invoke;
  const source = new Uint8Array(400_000);
  for (let i = 0; i < source.length; i++) source[i] = (i * 7 + 3) & 255;
  await invoke('plugin:fs|mkdir', { path: 'data', options: { baseDir: 14, recursive: true } });
  const rid = await invoke('plugin:fs|open', { path: 'data/written.bin', options: { baseDir: 14, write: true, createNew: true } });
  const written = [
    await invoke('plugin:fs|write', { rid, data: source.subarray(3, 300_003) }),
    await invoke('plugin:fs|write', { rid, data: source.subarray(11, 16) }),
    await invoke('plugin:fs|write', { rid, data: source.buffer.slice(0, 70_000) }),
  ];
  await invoke('plugin:resources|close', { rid });
  const text = 'Grüße '.repeat(20_000);
  const textAnswer = await invoke('plugin:fs|write_text_file', new TextEncoder().encode(text),
    { headers: { path: encodeURIComponent(textPath), options: JSON.stringify({ create: true }) } });

  const request = await invoke('plugin:http|fetch', { clientConfig: { method: 'GET', url, headers: [], data: null } });
  const head = await invoke('plugin:http|fetch_send', { rid: request });
  let total = 0, intact = true, buffers = true;
  for (;;) {
    const answer = await invoke('plugin:http|fetch_read_body', { rid: head.rid });
    buffers = buffers && answer instanceof ArrayBuffer;
    const bytes = new Uint8Array(answer);
    if (bytes.length === 1 && bytes[0] === 1) break;
    for (let i = 0; i < bytes.length - 1; i++) intact = intact && bytes[i] === (total + i) % 251;
    total += bytes.length - 1;
  }
  const refused = await invoke('plugin:fs|write', { rid: 987654, data: source }).then(
    (value) => ({ value }), (error) => ({ type: typeof error, error }));
  return { written, textAnswer, download: { total, intact, buffers }, refused,
           hidden: typeof window.__hostCall };`;

describe('bytes between page and host', LIMIT, () => {
  let server;
  before(async () => {
    await promisify(execFile)(setupScript);
    server = await startTestServer();
  });
  after(() => server?.close());

  const cases = [
    ['through the web process extension', true],
    ['through the request path, without the extension', false],
  ];
  for (const [name, withExtension] of cases) {
    test(name, async () => {
      const app = await startProgram(withExtension ? 'bytes-extension' : 'bytes-request', withExtension);
      try {
        const textPath = join(app.dirs.appData, 'data', 'text.txt');
        const url = `https://files.tamorlink.test:${server.port}/bytes/${DOWNLOAD}`;
        assert.equal(await extensionLoaded(app.pid), withExtension, 'the extension in the web process');
        const result = await inPage(app.driver, SCENARIO, url, textPath);
        assert.deepEqual(result, {
          written: [300_000, 5, 70_000],
          textAnswer: null,
          download: { total: DOWNLOAD, intact: true, buffers: true },
          refused: { type: 'string', error: 'resource id 987654 is invalid' },
          hidden: 'undefined',
        });

        const source = Buffer.alloc(400_000);
        for (let i = 0; i < source.length; i++) source[i] = (i * 7 + 3) & 255;
        const expected = Buffer.concat([source.subarray(3, 300_003), source.subarray(11, 16), source.subarray(0, 70_000)]);
        assert.ok((await readFile(join(app.dirs.appData, 'data', 'written.bin'))).equals(expected), 'file content');
        assert.equal(await readFile(textPath, 'utf8'), 'Grüße '.repeat(20_000));
      } finally {
        await app.stop();
      }
    });
  }
});

describe('a main frame of another origin', LIMIT, () => {
  let app;
  let server;
  before(async () => {
    server = createServer((_req, res) => {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<!doctype html><title>foreign</title>');
    });
    await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
    app = await startHost({ name: 'bytes-foreign' });
  });
  after(async () => {
    await app?.stop();
    await new Promise((ok) => server?.close(ok) ?? ok());
  });

  test('is refused by the window, and the own page has its byte channel after a new load', async () => {
    await app.driver.get(`http://127.0.0.1:${server.address().port}/`).catch(() => {});
    const kept = await app.driver.executeScript('return [location.origin, document.title === "foreign", typeof window.__hostCall]');
    assert.deepEqual(kept, [OWN_ORIGIN, false, 'undefined']);

    await app.driver.get(`${OWN_ORIGIN}/`);
    await waitForStartPage(app);
    const back = await inPage(
      app.driver,
      `const invoke = window.__HOST_INTERNALS__.invoke;
       await invoke('plugin:fs|mkdir', { path: 'data', options: { baseDir: 14, recursive: true } });
       const rid = await invoke('plugin:fs|open', { path: 'data/back.bin', options: { baseDir: 14, write: true, create: true } });
       const written = await invoke('plugin:fs|write', { rid, data: new Uint8Array(100_000).fill(9) });
       return written;`,
    );
    assert.equal(back, 100_000);
  });
});
