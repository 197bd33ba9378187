// The fake's own answers to drive mode's reference data, train binding and advisory proxy, through Node's HTTPS client.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { ADVICE_FETCH, ADVISORY_HOST_NAME, expireAdvice, nextAdvisoryReply } from '../sync-fake/actions/drive-advisory.mjs';
import { allActions } from '../sync-fake/actions/index.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { PAGE_ORIGIN, startSyncFake } from '../sync-fake/sync-fake.mjs';
import { post, postReply } from './form-post.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');

/** The fake with the demo data set, its first user known by the credential "s-dana". */
async function startDriveFake() {
  await promisify(execFile)(setupScript);
  const data = demoData();
  data.users[0].syncSecret = 's-dana';
  return startSyncFake({ actions: allActions, data });
}

describe("the fake's drive reference data", { timeout: 60_000 }, () => {
  let fake;
  before(async () => (fake = await startDriveFake()));
  after(() => fake?.close());

  const locoTypes = (fields) => post(fake.actionUrl('locotypeknowledge/getLocoTypesForSyncClient'), fields);
  const stations = (fields) => post(fake.actionUrl('syncrideknowledge/geoStationList'), fields);

  test('the locomotive types for a known credential with a device id; else refused', async () => {
    const reply = await locoTypes({ syncSecret: 's-dana', deviceIdCode: 'dev-1' });
    assert.equal(reply.success, true);
    assert.deepEqual(reply.result.map((type) => type.id), [146, 218, 101]);
    for (const fields of [{ syncSecret: 'nobody', deviceIdCode: 'dev-1' }, { syncSecret: 's-dana' }]) {
      assert.equal((await locoTypes(fields)).success, false);
    }
  });

  test('the station list only for another version than the held one', async () => {
    const fresh = await stations({ syncSecret: 's-dana', version: '' });
    assert.equal(fresh.result.version, 'demo-1');
    assert.deepEqual(fresh.result.geoStations.map((station) => station.name).slice(0, 3), ['Hafenkante', 'Mühlenweg', 'Wendekreis']);
    const unchanged = await stations({ syncSecret: 's-dana', version: 'demo-1' });
    assert.deepEqual(unchanged.result, { version: 'demo-1', geoStations: [] });
    assert.equal((await stations({ syncSecret: 'nobody', version: '' })).success, false);
  });
});

describe("the fake's train binding and advisory proxy", { timeout: 60_000 }, () => {
  let fake;
  before(async () => (fake = await startDriveFake()));
  after(() => fake?.close());

  const train = { syncSecret: 's-dana', trainNumber: '4711', trainDate: '2026-12-16' };
  const bind = (fields) => post(fake.actionUrl('trainbinding/bind'), fields);
  const unbind = (fields) => post(fake.actionUrl('trainbinding/unbind'), fields);
  const fetchAdvice = (proxy, fields) => postReply(`${proxy}dasc/1.0/fetch`, fields, { origin: PAGE_ORIGIN });

  test('bind answers a ticket and the https proxy address; unknown credential or missing train refused', async () => {
    const reply = await bind(train);
    assert.equal(reply.success, true);
    assert.equal(reply.result.result, 'ok');
    assert.equal(reply.result.dasProxyUrl, `https://${ADVISORY_HOST_NAME}:${fake.port}/das/`);
    assert.match(reply.result.dasCiTicket, /\S/);
    for (const fields of [{ ...train, syncSecret: 'nobody' }, { ...train, trainNumber: '' }, { syncSecret: 's-dana', trainNumber: '4711' }]) {
      assert.equal((await bind(fields)).success, false);
    }
    assert.deepEqual((await unbind(train)).result, { result: 'ok' });
    assert.equal((await unbind(train)).success, false, 'nothing left to unbind');
  });

  test('the proxy plays the sequence for a bound ticket with CORS for the page, refuses others, and has its hooks', async () => {
    const { result } = await bind(train);
    const fields = { dasCiTicket: result.dasCiTicket, deviceId: 'dev-1', trainNumber: '4711', trainDate: '2026-12-16' };
    const first = await fetchAdvice(result.dasProxyUrl, fields);
    assert.equal(first.headers['access-control-allow-origin'], PAGE_ORIGIN);
    assert.equal(first.body.result, 'ok');
    assert.equal(first.body.pollInterval, 2);
    assert.equal(first.body.dasC.constantSpeedAdvice.optimalSpeed, 80);
    assert.ok(Date.parse(first.body.farsightRearview.endValidity) > Date.now());
    assert.equal(fake.requests(ADVICE_FETCH).at(-1).form.dasCiTicket, result.dasCiTicket);

    for (const wrong of [{ ...fields, dasCiTicket: 'forged' }, { ...fields, trainNumber: '815' }, { ...fields, deviceId: '' }]) {
      assert.notEqual((await fetchAdvice(result.dasProxyUrl, wrong)).body.result, 'ok');
    }

    nextAdvisoryReply(fake, { result: 'maintenance' });
    assert.equal((await fetchAdvice(result.dasProxyUrl, fields)).body.result, 'maintenance');
    expireAdvice(fake);
    const expired = (await fetchAdvice(result.dasProxyUrl, fields)).body;
    assert.ok(Date.parse(expired.dasC.constantSpeedAdvice.endValidity) < Date.now());
    expireAdvice(fake, false);
    // Three fetches per step (the scripted one does not count): the fourth answer is the next step's coasting advice.
    assert.equal((await fetchAdvice(result.dasProxyUrl, fields)).body.dasC.constantSpeedAdvice.optimalSpeed, 80);
    assert.equal((await fetchAdvice(result.dasProxyUrl, fields)).body.dasC.coastingAdvice.reasonCode, 'trainCrossing');
  });
});
