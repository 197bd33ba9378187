// The sync-server transport's path through the real host against the sync-server fake: the
// form POST as it arrives, a scripted server error, the scope refusal, a request that never
// gets an answer, and the webview's own cross-origin requests to the fake.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createServer } from 'node:net';
import { dirname, join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { ok, startSyncFake } from '../sync-fake/sync-fake.mjs';
import { inPage, startHost } from './harness.mjs';

const LIMIT = { timeout: 120_000 };
const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
const FORM = 'application/x-www-form-urlencoded';
const TICKER = 'syncng/getTickerMessages';

// A POST through the host's HTTP set, as the transport sends it: the body as a list of bytes.
const POST = `
  const [url, headers, body] = args;
  const host = window.__HOST_INTERNALS__;
  const rid = await host.invoke('plugin:http|fetch', { clientConfig: {
    method: 'POST', url, headers, data: Array.from(new TextEncoder().encode(body)) } });
  const head = await host.invoke('plugin:http|fetch_send', { rid });
  const parts = [];
  for (;;) {
    const bytes = new Uint8Array(await host.invoke('plugin:http|fetch_read_body', { rid: head.rid }));
    if (bytes[bytes.length - 1] === 1) break;
    parts.push(...bytes.subarray(0, bytes.length - 1));
  }
  return { status: head.status, statusText: head.statusText, body: new TextDecoder().decode(new Uint8Array(parts)) };`;

const post = (app, url, body = 'syncSecret=s', headers = [['Content-Type', FORM]]) => inPage(app.driver, POST, url, headers, body);

// What the transport fails a reply outside 2xx with.
const statusMessage = ({ status, statusText }) => `HTTP ${status} ${statusText}`.trimEnd();

describe('sync-server requests through the host', LIMIT, () => {
  let fake;
  let app;
  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake();
    fake.action(TICKER, () => ok([]));
    fake.route('GET', '/capsules/syncmanager/api/v1.0/almanac/download/:id', (request) => ({ identifier: request.params.id }));
    app = await startHost({ name: 'sync-http' });
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });
  beforeEach(() => fake.reset());

  test('a form POST arrives with the exact encoding and the session header', async () => {
    const body =
      'syncSecret=a%20b%2Bc/d&deviceIdCode=Z%C3%BCrich@1:2$,;=?/&additionalDeviceInformation=%7B%22os%22:%22Linux%22,%22w%22:1400%7D';
    const answer = await post(app, fake.actionUrl(TICKER), body, [
      ['Content-Type', FORM],
      ['sessionid', 's-42'],
    ]);
    await post(app, fake.actionUrl(TICKER));

    assert.deepEqual(answer, { status: 200, statusText: 'OK', body: JSON.stringify(ok([])) });
    const [withSession, without] = fake.requests(TICKER);
    assert.equal(withSession.method, 'POST');
    assert.equal(withSession.path, '/capsules/syncmanager/backend/syncng/getTickerMessages');
    assert.equal(withSession.body, body);
    assert.deepEqual(withSession.fields, [
      ['syncSecret', 'a b+c/d'],
      ['deviceIdCode', 'Zürich@1:2$,;=?/'],
      ['additionalDeviceInformation', '{"os":"Linux","w":1400}'],
    ]);
    assert.equal(withSession.header('content-type'), FORM);
    assert.equal(withSession.header('sessionid'), 's-42');
    assert.equal(without.header('sessionid'), undefined);
  });

  test('scripted server errors reach the page with their status and status text', async () => {
    // The host names a known status by its standard text, whatever the server sent with it
    // (HTTP/2 sends none); only an unknown status keeps the server's text, here an empty one.
    const cases = [
      { reply: { status: 500, statusText: 'Internal Server Error', body: '<h1>down</h1>' }, message: 'HTTP 500 Internal Server Error' },
      { reply: { status: 502, statusText: '' }, message: 'HTTP 502 Bad Gateway' },
      { reply: { status: 599, statusText: '' }, message: 'HTTP 599' },
    ];
    for (const { reply } of cases) fake.script(TICKER, reply);

    const answers = [];
    for (let i = 0; i < cases.length; i += 1) answers.push(await post(app, fake.actionUrl(TICKER)));

    assert.deepEqual(answers.map(statusMessage), cases.map((c) => c.message));
    assert.equal(answers[0].body, '<h1>down</h1>');
  });

  test('a host outside the domains is refused before any traffic', async () => {
    const path = '/capsules/syncmanager/backend/syncng/getTickerMessages';
    const refused = [
      `https://127.0.0.1:${fake.port}${path}`,
      `https://localhost:${fake.port}${path}`,
      `https://sync.tamor-sync.test.example.org:${fake.port}${path}`,
      `http://sync.tamor-sync.test:${fake.port}${path}`,
    ];
    for (const url of refused) {
      assert.deepEqual(await post(app, url), { thrown: `url not allowed on the configured scope: ${url}` }, url);
    }
    assert.deepEqual(fake.requests(undefined, { preflights: true }), []);
  });

  // Starts a send the scripted server never answers; window.__hanging.settled is set when it ends.
  async function sendHanging() {
    fake.script(TICKER, { hang: true });
    await inPage(
      app.driver,
      `const [url] = args;
       const host = window.__HOST_INTERNALS__;
       const rid = await host.invoke('plugin:http|fetch', { clientConfig: {
         method: 'POST', url, headers: [['Content-Type', 'application/x-www-form-urlencoded']], data: [] } });
       const hanging = { rid, settled: null };
       hanging.outcome = host.invoke('plugin:http|fetch_send', { rid }).then(
         () => (hanging.settled = { answered: true }), (error) => (hanging.settled = { failed: String(error) }));
       window.__hanging = hanging;`,
      fake.actionUrl(TICKER),
    );
    await fake.waitForRequests(TICKER);
  }

  test('a request the server never answers ends with an error when it is cancelled', async () => {
    await sendHanging();
    const outcome = await inPage(
      app.driver,
      `await window.__HOST_INTERNALS__.invoke('plugin:http|fetch_cancel', { rid: window.__hanging.rid });
       return window.__hanging.outcome;`,
    );

    assert.deepEqual(outcome, { failed: 'request cancelled' });
    assert.equal((await post(app, fake.actionUrl(TICKER))).status, 200);
  });

  test("a scripted hang ends at the host's stall limit with an error, not a hang", async () => {
    // The host gives up after a minute without a byte; this test waits for that on purpose.
    await sendHanging();
    let outcome = null;
    for (let waited = 0; !outcome && waited < 120_000; waited += 1_000) {
      await new Promise((resolve) => setTimeout(resolve, 1_000));
      outcome = await inPage(app.driver, 'return window.__hanging.settled;');
    }
    assert.ok(outcome && outcome.failed, `no failure after two minutes: ${JSON.stringify(outcome)}`);
    assert.match(outcome.failed, /^HTTP request to .* failed: /);
  });

  test("a server that never completes the connection fails at the host's connect time-out", async () => {
    // Accepts the connection and says nothing, not even the TLS handshake.
    const sockets = new Set();
    const silent = createServer((socket) => sockets.add(socket));
    await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
    try {
      const outcome = await inPage(
        app.driver,
        `const [url] = args;
         const host = window.__HOST_INTERNALS__;
         const rid = await host.invoke('plugin:http|fetch', { clientConfig: {
           method: 'POST', url, headers: [], data: [], connectTimeout: 500 } });
         return host.invoke('plugin:http|fetch_send', { rid }).then(() => 'answered', (error) => String(error));`,
        `https://sync.tamor-sync.test:${silent.address().port}/capsules/syncmanager/backend/syncng/getTickerMessages`,
      );
      assert.match(outcome, /time(d)? ?out/i);
    } finally {
      for (const socket of sockets) socket.destroy();
      await new Promise((resolve) => silent.close(resolve));
    }
  });

  test("the webview's own requests pass the fake's CORS answers, preflight included", async () => {
    fake.script('/capsules/syncmanager/api/v1.0/almanac/download/:id', { status: 503, statusText: 'Service Unavailable' });
    const answers = await inPage(
      app.driver,
      `const [url] = args;
       const get = async () => {
         const response = await fetch(url, { headers: { Authorization: 'Bearer s-1' } });
         return [response.status, await response.text()];
       };
       return [await get(), await get()];`,
      fake.url('/capsules/syncmanager/api/v1.0/almanac/download/alm-3'),
    );

    assert.deepEqual(answers, [
      [503, ''],
      [200, JSON.stringify({ identifier: 'alm-3' })],
    ]);
    const seen = fake.requests(undefined, { preflights: true });
    assert.ok(seen.some((r) => r.preflight && r.header('access-control-request-headers') === 'authorization'));
    assert.deepEqual(
      seen.filter((r) => !r.preflight).map((r) => [r.method, r.header('origin'), r.header('authorization')]),
      [
        ['GET', 'tamorlink://localhost', 'Bearer s-1'],
        ['GET', 'tamorlink://localhost', 'Bearer s-1'],
      ],
    );
  });
});
