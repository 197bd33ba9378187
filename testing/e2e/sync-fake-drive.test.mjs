// The fake's own answers to drive mode's reference data, through Node's HTTPS client.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { post } from './form-post.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');

describe("the fake's drive reference data", { timeout: 60_000 }, () => {
  let fake;
  before(async () => {
    await promisify(execFile)(setupScript);
    const data = demoData();
    data.users[0].syncSecret = 's-dana';
    fake = await startSyncFake({ actions: allActions, data });
  });
  after(() => fake?.close());

  const locoTypes = (fields) => post(fake.actionUrl('locotypeknowledge/getLocoTypesForSyncClient'), fields);
  const stations = (fields) => post(fake.actionUrl('syncrideknowledge/geoStationList'), fields);

  test('the locomotive types for a known credential with a device id; else refused', async () => {
    const reply = await locoTypes({ syncSecret: 's-dana', deviceIdCode: 'dev-1' });
    assert.equal(reply.success, true);
    assert.deepEqual(reply.result.map((type) => type.id), [146, 218]);
    for (const fields of [{ syncSecret: 'nobody', deviceIdCode: 'dev-1' }, { syncSecret: 's-dana' }]) {
      assert.equal((await locoTypes(fields)).success, false);
    }
  });

  test('the station list only for another version than the held one', async () => {
    const fresh = await stations({ syncSecret: 's-dana', version: '' });
    assert.equal(fresh.result.version, 'demo-1');
    assert.deepEqual(fresh.result.geoStations.map((station) => station.name), ['Hafenkante', 'Mühlenweg', 'Wendekreis']);
    const unchanged = await stations({ syncSecret: 's-dana', version: 'demo-1' });
    assert.deepEqual(unchanged.result, { version: 'demo-1', geoStations: [] });
    assert.equal((await stations({ syncSecret: 'nobody', version: '' })).success, false);
  });
});
