// The support fake alone, through Node's HTTPS client and the socket.io client, under a base
// address without and with a path.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { request as httpsRequest } from 'node:https';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { io } from 'socket.io-client';

import { tlsDir } from '../servers/loopback-service.mjs';
import { PAGE_ORIGIN, SUPPORT_CLIENT_TOKEN, startSupportFake } from '../support-fake/support-fake.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
const ca = () => readFileSync(join(tlsDir, 'ca.crt'));

/** {status, headers, body (parsed JSON or text)} */
function call(method, url, body, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = httpsRequest(url, { method, ca: ca(), agent: false, headers: { 'content-type': 'application/json', ...headers } }, (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => {
        const text = Buffer.concat(chunks).toString('utf8');
        let parsed = text;
        try {
          parsed = JSON.parse(text);
        } catch {
          // stays text
        }
        resolve({ status: res.statusCode, headers: res.headers, body: parsed });
      });
    });
    req.on('error', reject);
    req.end(body === undefined ? undefined : JSON.stringify(body));
  });
}

/** The socket the way the client opens it: namespace on the origin, the base's path in the transport path. */
function clientSocket(baseUrl, auth) {
  const base = new URL(baseUrl);
  return io(`${base.origin}/support-requests/client`, {
    path: `${base.pathname.replace(/\/+$/, '')}/api/socket.io/client`,
    auth,
    ca: ca(),
    reconnection: false,
    transports: ['websocket'],
  });
}

function connected(socket) {
  return new Promise((ok, fail) => {
    socket.once('connect', ok);
    socket.once('connect_error', fail);
  });
}

const nextEvent = (socket, name) => new Promise((ok) => socket.once(name, ok));

before(() => promisify(execFile)(setupScript));

for (const basePath of ['', '/support']) {
  describe(`the support fake under "${basePath || '/'}"`, { timeout: 60_000 }, () => {
    let fake;
    const sockets = [];
    const open = (auth) => {
      const socket = clientSocket(fake.baseUrl, auth);
      sockets.push(socket);
      return socket;
    };
    before(async () => {
      fake = await startSupportFake({ port: 0, basePath });
    });
    after(async () => {
      for (const socket of sockets) socket.close();
      await fake?.close();
    });

    test('the channel admits the client token and the device id, and nothing else', async () => {
      await connected(open({ deviceId: 'dev-a', token: SUPPORT_CLIENT_TOKEN }));
      await assert.rejects(connected(open({ deviceId: 'dev-a', token: '0'.repeat(32) })), /unauthorized/);
      await assert.rejects(connected(open({ token: SUPPORT_CLIENT_TOKEN })), /deviceId missing/);
    });

    if (basePath !== '') {
      test('a socket that takes the base path as its namespace does not get through', async () => {
        const wrong = io(`${fake.baseUrl}/support-requests/client`, {
          auth: { deviceId: 'dev-a', token: SUPPORT_CLIENT_TOKEN },
          ca: ca(),
          reconnection: false,
          transports: ['websocket'],
        });
        sockets.push(wrong);
        await assert.rejects(connected(wrong));
      });
    }

    test('create, approve and end by the portal reach the device over the channel', async () => {
      const socket = open({ deviceId: 'dev b', token: SUPPORT_CLIENT_TOKEN });
      await connected(socket);
      const created = await call('POST', `${fake.baseUrl}/api/support-requests`, { deviceId: 'dev b' }, { origin: PAGE_ORIGIN });
      assert.equal(created.status, 200);
      assert.equal(created.headers['access-control-allow-origin'], PAGE_ORIGIN);
      assert.deepEqual([created.body.status, created.body.decidedAt], ['pending', null]);

      const again = await call('POST', `${fake.baseUrl}/api/support-requests`, { deviceId: 'dev b' });
      assert.equal(again.body.id, created.body.id);

      const decided = nextEvent(socket, 'support-request.decided');
      fake.approve('dev b');
      assert.equal((await decided).status, 'approved');
      const active = await call('GET', `${fake.baseUrl}/api/support-requests/active?deviceId=${encodeURIComponent('dev b')}`);
      assert.equal(active.body.status, 'approved');

      const ended = nextEvent(socket, 'support-request.ended');
      fake.end(created.body.id);
      assert.deepEqual([(await ended).status, (await ended).endReason], ['ended', 'portal']);
      assert.equal((await call('GET', `${fake.baseUrl}/api/support-requests/active?deviceId=dev%20b`)).body, null);
    });

    test('the device ends its own request; another device may not', async () => {
      const { body: request } = await call('POST', `${fake.baseUrl}/api/support-requests`, { deviceId: 'dev-c' });
      const end = (deviceId) => call('POST', `${fake.baseUrl}/api/support-requests/${request.id}/end`, { deviceId, reason: 'client' });
      assert.equal((await end('dev-x')).status, 404);
      const ended = await end('dev-c');
      assert.deepEqual([ended.body.status, ended.body.endReason], ['ended', 'client']);
    });

    test('pending and approved requests expire on the server, with and without a decision', async () => {
      fake.setLimits({ pendingLimitMs: 150, approvedLimitMs: 150 });
      try {
        const socket = open({ deviceId: 'dev-d', token: SUPPORT_CLIENT_TOKEN });
        await connected(socket);
        let ended = nextEvent(socket, 'support-request.ended');
        await call('POST', `${fake.baseUrl}/api/support-requests`, { deviceId: 'dev-d' });
        assert.deepEqual(pick(await ended), { status: 'ended', endReason: 'timeout', decided: false });

        ended = nextEvent(socket, 'support-request.ended');
        await call('POST', `${fake.baseUrl}/api/support-requests`, { deviceId: 'dev-d' });
        fake.approve('dev-d');
        assert.deepEqual(pick(await ended), { status: 'ended', endReason: 'timeout', decided: true });
      } finally {
        fake.setLimits({ pendingLimitMs: 3_600_000, approvedLimitMs: 1_800_000 });
      }
    });

    test('answers preflights of the page and scripted failures', async () => {
      const preflight = await call('OPTIONS', `${fake.baseUrl}/api/support-requests`, undefined, { origin: PAGE_ORIGIN });
      assert.equal(preflight.status, 204);
      assert.match(preflight.headers['access-control-allow-headers'], /Content-Type/);
      fake.script('active', { status: 500, body: 'no', type: 'text/plain' });
      assert.equal((await call('GET', `${fake.baseUrl}/api/support-requests/active?deviceId=x`)).status, 500);
      assert.equal((await call('GET', `${fake.baseUrl}/api/support-requests/active?deviceId=x`)).status, 200);
    });
  });
}

const pick = (request) => ({ status: request.status, endReason: request.endReason, decided: request.decidedAt !== null });
