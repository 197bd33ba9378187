// The fake VLB order platform's own answers, through Node's HTTPS client under its host name.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { request as httpsRequest } from 'node:https';
import { dirname, join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { addVelbOrder, revokeVelbOrder, takeVelbLeadElsewhere } from '../sync-fake/actions/velb-platform.mjs';
import { demoVelbBanner, demoVelbData, demoVelbEntries } from '../sync-fake/demo-velb.mjs';
import { startSyncFake, tlsDir } from '../sync-fake/sync-fake.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
const DATE = '2026-12-16';
const [nbe] = demoVelbEntries();
const AUTH = `DOP-JSON-HMAC-SHA512 ${JSON.stringify({ companyCode: nbe.companyCode, createdAt: nbe.createdAt, userId: nbe.userId, signature: nbe.signature })}`;

describe('the fake VLB order platform', { timeout: 60_000 }, () => {
  let fake;
  let origin;
  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ actions: allActions, data: {} });
    origin = `https://dop.tamorlink.test:${fake.port}`;
  });
  after(() => fake?.close());
  beforeEach(() => {
    fake.reset();
    fake.data = { velb: demoVelbData() };
  });

  /** The status and the parsed body (or the text) of one request. */
  function call(method, path, { device = 'dev-1', auth = AUTH, version, body } = {}) {
    const headers = { 'content-type': 'application/json', ...(auth ? { authorization: auth } : {}), ...(device ? { 'device-id': device } : {}), ...(version ? { 'if-none-match': version } : {}) };
    return new Promise((resolve, reject) => {
      const req = httpsRequest(`${origin}${path}`, { method, headers, ca: readFileSync(join(tlsDir, 'ca.crt')), agent: false }, (res) => {
        const chunks = [];
        res.on('data', (chunk) => chunks.push(chunk));
        res.on('end', () => {
          const text = Buffer.concat(chunks).toString('utf8');
          let parsed = text;
          try {
            parsed = JSON.parse(text);
          } catch {}
          resolve({ status: res.statusCode, body: parsed });
        });
      });
      req.on('error', reject);
      req.end(body === undefined ? undefined : JSON.stringify(body));
    });
  }
  const train = (number = '4711') => `/v1/trains/${number}/operation-dates/${DATE}`;
  const lead = (role = 'LeadingTrainDriver') => `${train()}/digital-order-lists/${role}`;

  test('the demo banner names the train the platform serves', async () => {
    const [, named] = demoVelbBanner(fake.data.velb).match(/train (\S+), any date$/);
    assert.equal(named, '4711');
    assert.equal((await call('GET', `${train(named)}/digital-order-lists/Attendant/current`)).status, 200);
  });

  test('credentials, unknown trains and the lead role', async () => {
    assert.deepEqual(await call('POST', `${train()}/take-lead`, { auth: 'DOP-JSON-HMAC-SHA512 {}' }), { status: 401, body: { code: 'MissingOrInvalidAuthentication' } });
    assert.deepEqual(await call('GET', `${train('99')}/digital-order-lists/Attendant/current`), { status: 404, body: { code: 'NotFound' } });
    assert.deepEqual(await call('GET', `${lead()}/current`), { status: 500, body: { code: 'NotAllowed' } });
    assert.equal((await call('POST', `${train()}/take-lead`)).status, 200);
    assert.deepEqual(await call('POST', `${train()}/take-lead`, { device: 'dev-2' }), { status: 500, body: { code: 'RoleAlreadyInUse' } });
    assert.equal((await call('POST', `${train()}/take-lead`, { device: 'dev-2', body: { force: true } })).status, 200);
    assert.deepEqual(await call('GET', `${lead()}/current`), { status: 500, body: { code: 'NotAllowed' } });
    assert.equal((await call('GET', `${lead('Attendant')}/current`)).status, 200, 'other roles need no lead');
    takeVelbLeadElsewhere(fake, '4711', DATE, 'dev-1');
    assert.equal((await call('POST', `${train()}/resign-lead`)).status, 200);
    assert.deepEqual(await call('POST', `${train()}/resign-lead`), { status: 500, body: { code: 'NotAllowed' } });
  });

  test('versions: 304 for the current one, a new one on every change but a confirmed reception, a mismatch for a stale one', async () => {
    await call('POST', `${train()}/take-lead`);
    const first = await call('GET', `${lead()}/current`, { version: '0' });
    assert.equal(first.status, 200);
    const { version, digitalOrders } = first.body;
    assert.deepEqual(digitalOrders.map((o) => [o.id, o.isRevoked, o.isAcknowledged]), [['befehl-1', false, false], ['befehl-2', true, false], ['befehl-3', false, true]]);
    assert.match(Buffer.from(digitalOrders[0].content.asHtml, 'base64').toString('utf8'), /Ende des Befehls/);
    assert.equal((await call('GET', `${lead()}/current`, { version })).status, 304);
    const confirmed = await call('POST', `${lead()}/${version}/confirm-reception`);
    assert.equal(confirmed.body.version, version);
    const acknowledged = await call('POST', `${lead()}/${version}/digital-orders/befehl-1/acknowledge`);
    assert.notEqual(acknowledged.body.version, version);
    assert.equal(acknowledged.body.digitalOrders[0].isAcknowledged, true);
    assert.deepEqual(await call('POST', `${lead()}/${version}/digital-orders/befehl-1/mark-completed`), { status: 500, body: { code: 'VersionMismatch' } });
    fake.data.velb.emptyReplies = true;
    const archived = await call('POST', `${lead()}/${acknowledged.body.version}/digital-orders/befehl-1/mark-completed`);
    assert.deepEqual(archived, { status: 200, body: '' });
    addVelbOrder(fake, '4711', DATE, { id: 'befehl-4', html: '<p>neu</p>' });
    revokeVelbOrder(fake, '4711', DATE, 'befehl-4');
    const latest = await call('GET', `${lead()}/current`, { version: acknowledged.body.version });
    assert.deepEqual(latest.body.digitalOrders.map((o) => [o.id, o.isCompleted, o.isRevoked]).slice(0, 1).concat(latest.body.digitalOrders.slice(3).map((o) => [o.id, o.isCompleted, o.isRevoked])), [['befehl-1', true, false], ['befehl-4', false, true]]);
    fake.script('velb/current', { status: 500, json: { code: 'Timeout' } });
    assert.deepEqual(await call('GET', `${lead()}/current`), { status: 500, body: { code: 'Timeout' } });
  });
});
