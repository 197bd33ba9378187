// The railway-knowledge module of the sync fake through Node's HTTPS client: its login, the
// rights rule, missing fields, the exports and the hooks tests use.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { RIGHTS_FAILURE, installRailwayKnowledge } from '../railway-knowledge-fake/railway-knowledge-fake.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { post } from './form-post.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');

describe("the fake's railway-knowledge backend", { timeout: 60_000 }, () => {
  let fake;
  let backend;
  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ data: {} });
  });
  after(() => fake?.close());
  beforeEach(() => {
    fake.reset();
    fake.data = demoData();
    fake.data.users[0].syncSecret = 'dana-secret';
    fake.data.users[1].syncSecret = 'emil-secret';
    fake.data.devices.push({ deviceIdCode: 'dev-1', syncSecret: 'dana-secret' }, { deviceIdCode: 'dev-2', syncSecret: 'emil-secret' });
    backend = installRailwayKnowledge(fake);
  });

  const call = (action, fields, sessionid) => post(fake.actionUrl(action), fields, sessionid === undefined ? {} : { sessionid });
  const login = async (syncSecret = 'dana-secret', deviceIdCode = 'dev-1') => (await call('syncrideknowledge/login', { deviceIdCode, syncSecret })).result;

  test('opens a session for a user credential on its own device only', async () => {
    const answers = [
      await call('syncrideknowledge/login', { deviceIdCode: 'dev-1', syncSecret: 'dana-secret' }),
      await call('syncrideknowledge/login', { deviceIdCode: 'dev-2', syncSecret: 'dana-secret' }),
      await call('syncrideknowledge/login', { deviceIdCode: 'dev-1', syncSecret: 'nobody' }),
      await call('syncrideknowledge/login', { deviceIdCode: 'dev-1' }),
    ];
    assert.match(answers[0].result, /^[0-9a-f]{32}$/);
    assert.deepEqual(answers.slice(1), [{ success: false }, { success: false }, { success: false, backendError: 'Missing field: syncSecret' }]);
  });

  test('answers the user record with its rights, and the networks and groups', async () => {
    const session = await login();
    const info = await call('railwayknowledge/getUserInformation', {}, session);
    assert.equal(info.result.id, 1001);
    assert.equal(info.result.fullName, 'Dana Demo');
    assert.deepEqual([info.result.userRights.railwayKnowledge, info.result.userRights.locoTypeKnowledge], ['create', 'write']);
    assert.equal((await call('railwaysystem/getAvailableRailwaySystems', {}, session)).result.length, 4);
    const groups = (await call('routeknowledgelinegroup/getLineGroups', {}, session)).result;
    assert.ok(groups.some((group) => group.customLine) && groups.some((group) => !group.customLine && group.railwaySystemId === undefined));
  });

  test('refuses with the rights sentence: no session, a lapsed one, a short right, another user', async () => {
    const dana = await login();
    const emil = await login('emil-secret', 'dev-2');
    backend.setRights(1002, { stationKnowledge: 'none' });
    const answers = [
      await call('railwayknowledge/getUserInformation', {}),
      await call('railwayknowledge/getUserInformation', {}, 'made-up'),
      await call('stationknowledge/exportToUserFileBox', { user: '1002' }, emil),
      await call('railwayknowledge/exportToUserFileBox', { user: '1002' }, dana),
      await call('railwayknowledge/exportToUserFileBox', { user: '0' }, dana),
    ];
    backend.invalidateSessions();
    answers.push(await call('railwayknowledge/getUserInformation', {}, dana));
    assert.deepEqual(answers, Array(6).fill({ success: false, backendError: RIGHTS_FAILURE }));
  });

  test('files exports, names a missing field, and refuses the next call as told', async () => {
    const session = await login();
    assert.deepEqual(await call('locotypeknowledge/exportToUserFileBox', { user: '1001' }, session), { success: true, result: 'ok' });
    assert.deepEqual(await call('stationknowledge/exportToUserFileBox', {}, session), { success: false, backendError: 'Missing field: user' });
    backend.failNext('railwayknowledge/exportToUserFileBox', 'sessionTimeout');
    assert.equal((await call('railwayknowledge/exportToUserFileBox', { user: '1001' }, session)).backendError, 'sessionTimeout');
    assert.equal((await call('railwayknowledge/exportToUserFileBox', { user: '1001' }, session)).success, true);
    assert.deepEqual(backend.exports, [{ kind: 'locotypeknowledge', userId: 1001 }, { kind: 'railwayknowledge', userId: 1001 }]);
  });

  test('a slow login answers after its delay', async () => {
    backend.slowLogin(300);
    const started = Date.now();
    await login();
    assert.ok(Date.now() - started >= 300);
  });
});
