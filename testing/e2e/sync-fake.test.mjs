// The sync-server fake by itself, through Node's HTTPS client with the test authority: what it
// records, how scripts and handlers answer, and its CORS answers for the page's origin.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { request as httpsRequest } from 'node:https';
import { dirname, join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { PAGE_ORIGIN, ok, refused, reply, startSyncFake, tlsDir } from '../sync-fake/sync-fake.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
const FORM = 'application/x-www-form-urlencoded';

/** One request; resolves with what came back, or rejects with the client's error. */
function send(url, { method = 'POST', headers = {}, body = '', signal } = {}) {
  return new Promise((resolve, reject) => {
    const req = httpsRequest(url, { method, headers, ca: readFileSync(join(tlsDir, 'ca.crt')), signal, agent: false }, (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () =>
        resolve({ status: res.statusCode, statusText: res.statusMessage, headers: res.headers, body: Buffer.concat(chunks) }),
      );
    });
    req.on('error', reject);
    req.end(body);
  });
}

const json = (answer) => JSON.parse(answer.body.toString('utf8'));

describe('the sync-server fake', { timeout: 60_000 }, () => {
  let fake;
  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake();
    fake.action('syncng/getTickerMessages', (request) => ok([{ id: 1, for: request.form.syncSecret }]));
    fake.action('syncregisterng/checkPassword', (request) =>
      request.form.password === 'right' ? ok('ok') : reply({ status: 200, json: refused('wrong password', 'WRONG_PASSWORD') }),
    );
    fake.action('clientsync/preSync', () => {
      throw new Error('broken handler');
    });
    fake.route('GET', '/capsules/syncmanager/api/v1.0/almanac/download/:id', (request) => ({ identifier: request.params.id }));
  });
  after(() => fake?.close());
  beforeEach(() => fake.reset());

  test('records path, query, headers and the decoded form fields in their order', async () => {
    const body = 'syncSecret=a%20b%2Bc/d&z=%C3%A4%C3%B6&a=1+2&z=last&empty=';
    await send(`${fake.actionUrl('syncng/getTickerMessages')}?x=1&x=%2F`, {
      headers: { 'Content-Type': FORM, sessionid: 's-1' },
      body,
    });

    const [seen] = fake.requests('syncng/getTickerMessages');
    assert.equal(seen.method, 'POST');
    assert.equal(seen.path, '/capsules/syncmanager/backend/syncng/getTickerMessages');
    assert.equal(seen.body, body);
    assert.deepEqual(seen.query, [
      ['x', '1'],
      ['x', '/'],
    ]);
    assert.deepEqual(seen.fields, [
      ['syncSecret', 'a b+c/d'],
      ['z', 'äö'],
      ['a', '1 2'],
      ['z', 'last'],
      ['empty', ''],
    ]);
    assert.equal(seen.form.z, 'last');
    assert.equal(seen.header('SessionId'), 's-1');
    assert.deepEqual(
      seen.headers.filter(([name]) => name === 'content-type' || name === 'sessionid'),
      [
        ['content-type', FORM],
        ['sessionid', 's-1'],
      ],
    );
  });

  test('answers from handlers: JSON by default, full replies, unknown actions, broken handlers', async () => {
    const cases = [
      { url: fake.actionUrl('syncng/getTickerMessages'), body: 'syncSecret=k', status: 200, reply: { success: true, result: [{ id: 1, for: 'k' }] } },
      { url: fake.actionUrl('syncregisterng/checkPassword'), body: 'password=no', status: 200, reply: { success: false, backendError: 'wrong password', code: 'WRONG_PASSWORD' } },
      { url: fake.url('/capsules/syncmanager/api/v1.0/almanac/download/alm-1'), method: 'GET', status: 200, reply: { identifier: 'alm-1' } },
      { url: fake.actionUrl('syncng/unknownAction'), status: 404 },
      { url: fake.url('/nowhere'), status: 404 },
      { url: fake.actionUrl('clientsync/preSync'), status: 500 },
    ];
    for (const { url, method, body, status, reply: expected } of cases) {
      const answer = await send(url, { method, body, headers: { 'Content-Type': FORM } });
      assert.equal(answer.status, status, url);
      if (expected) assert.deepEqual(json(answer), expected, url);
    }
    assert.deepEqual(
      fake.requests().map((r) => r.name),
      ['syncng/getTickerMessages', 'syncregisterng/checkPassword', '/capsules/syncmanager/api/v1.0/almanac/download/:id', 'syncng/unknownAction', null, 'clientsync/preSync'],
    );
  });

  test('scripted replies take the place of the handler, for as many requests as asked', async () => {
    const action = 'syncng/getTickerMessages';
    fake.script(action, { status: 500, statusText: 'Internal Server Error', body: 'boom' });
    fake.script(action, { status: 502, statusText: '' });
    fake.script(action, { body: new Uint8Array([0xff, 0x00, 0x7b]), headers: { 'content-type': 'application/octet-stream' } }, { times: 2 });
    fake.script(action, { delayMs: 20, json: ok('late') });

    const answers = [];
    for (let i = 0; i < 6; i += 1) {
      answers.push(await send(fake.actionUrl(action), { headers: { 'Content-Type': FORM }, body: 'syncSecret=s' }));
    }

    assert.deepEqual(
      answers.map((a) => [a.status, a.statusText, a.body.toString('hex')]),
      [
        [500, 'Internal Server Error', Buffer.from('boom').toString('hex')],
        [502, '', ''],
        [200, 'OK', 'ff007b'],
        [200, 'OK', 'ff007b'],
        [200, 'OK', Buffer.from(JSON.stringify(ok('late'))).toString('hex')],
        [200, 'OK', Buffer.from(JSON.stringify(ok([{ id: 1, for: 's' }]))).toString('hex')],
      ],
    );
  });

  test('a scripted hang never answers, and a scripted reset drops the connection', async () => {
    const action = 'syncng/getTickerMessages';
    fake.script(action, { hang: true });
    const abort = new AbortController();
    const hanging = send(fake.actionUrl(action), { signal: abort.signal });
    await fake.waitForRequests(action);
    abort.abort();
    await assert.rejects(hanging, { name: 'AbortError' });

    fake.script(action, { reset: true });
    await assert.rejects(send(fake.actionUrl(action)), { code: 'ECONNRESET' });
  });

  test("answers CORS for the page's origin only, preflights included", async () => {
    const url = fake.url('/capsules/syncmanager/api/v1.0/almanac/download/alm-2');
    const preflight = (origin) =>
      send(url, {
        method: 'OPTIONS',
        headers: { Origin: origin, 'Access-Control-Request-Method': 'GET', 'Access-Control-Request-Headers': 'authorization' },
      });

    const allowed = await preflight(PAGE_ORIGIN);
    assert.equal(allowed.status, 204);
    assert.equal(allowed.headers['access-control-allow-origin'], PAGE_ORIGIN);
    assert.equal(allowed.headers['access-control-allow-headers'], 'authorization');
    assert.match(allowed.headers['access-control-allow-methods'], /\bGET\b/);

    const foreign = await preflight('https://evil.example');
    assert.equal(foreign.headers['access-control-allow-origin'], undefined);

    const get = await send(url, { method: 'GET', headers: { Origin: PAGE_ORIGIN, Authorization: 'Bearer s' } });
    assert.equal(get.headers['access-control-allow-origin'], PAGE_ORIGIN);
    fake.script('syncng/getTickerMessages', { status: 503 });
    const scripted = await send(fake.actionUrl('syncng/getTickerMessages'), { headers: { Origin: PAGE_ORIGIN } });
    assert.deepEqual([scripted.status, scripted.headers['access-control-allow-origin']], [503, PAGE_ORIGIN]);

    assert.deepEqual(
      fake.requests(undefined, { preflights: true }).map((r) => [r.method, r.preflight]),
      [
        ['OPTIONS', true],
        ['OPTIONS', true],
        ['GET', false],
        ['POST', false],
      ],
    );
    assert.equal(fake.requests().length, 2);
  });
});
