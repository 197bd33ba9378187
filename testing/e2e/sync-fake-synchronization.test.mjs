// The fake's own answers to a synchronisation run, through Node's HTTPS client.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { demoIdentity } from '../sync-fake/demo-data.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { post } from './form-post.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');

describe("the fake's synchronisation actions", { timeout: 60_000 }, () => {
  let fake;
  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ actions: allActions, data: {} });
  });
  after(() => fake?.close());
  beforeEach(() => {
    fake.data = {
      users: [
        { id: 1, firstName: 'Ann', lastName: 'Lok', email: 'ann@tamor-sync.test', group: 'north', language: 'de', syncSecret: 's-ann', identity: demoIdentity() },
        { id: 2, firstName: 'Ben', email: 'ben@tamor-sync.test', group: 'south', language: 'en', syncSecret: 's-ben' },
      ],
      devices: [
        { deviceIdCode: 'dev-ann', syncSecret: 's-ann' },
        { deviceIdCode: 'dev-ben', syncSecret: 's-ben', stolen: true },
      ],
      almanacs: [
        { identifier: 'all', version: '3', path: 'documents/everyone' },
        { identifier: 'north', version: '1', path: 'documents/groups/north', groups: ['north'] },
        { identifier: 'ben', version: '9', path: 'documents/users/2', users: [2] },
      ],
      knowledges: [{ path: 'knowledge/rules', groups: ['south'] }],
    };
  });

  const action = (name, fields) => post(fake.actionUrl(name), fields);

  test('refuses every action of the run for an unknown credential', async () => {
    const names = ['syncregisterng/checkStolen', 'clientsync/preSync', 'clientsync/finished', 'syncregisterng/dePersonalizeDevice'];
    const answers = await Promise.all(names.map((name) => action(name, { syncSecret: 'nope', syncDeviceIdCode: 'dev-ann' })));
    assert.deepEqual(answers, names.map(() => ({ success: false, backendError: 'Unknown sync device' })));
  });

  test('answers the stolen check per device', async () => {
    const answers = await Promise.all(['s-ann', 's-ben'].map((syncSecret) => action('syncregisterng/checkStolen', { syncSecret })));
    assert.deepEqual(answers, [{ success: true, data: 'no' }, { success: true, data: 'yes!' }]);
  });

  test("gives each user its identity, registry data and what is published to it", async () => {
    const [ann, ben] = await Promise.all(['s-ann', 's-ben'].map((syncSecret) => action('clientsync/preSync', { syncSecret, version: '', deviceType: 'netbook' })));
    assert.deepEqual(ann.result, {
      identity: demoIdentity(),
      registryUpdates: { usergroup: 'north', userName: 'Ann Lok', userEmail: 'ann@tamor-sync.test', userlang: 'de' },
      almanacs: [
        { identifier: 'all', version: '3', path: 'documents/everyone' },
        { identifier: 'north', version: '1', path: 'documents/groups/north' },
      ],
      knowledges: [],
    });
    assert.deepEqual(ben.result.identity, { pages: [], options: {} });
    assert.deepEqual(ben.result.almanacs.map((a) => a.identifier), ['all', 'ben']);
    assert.deepEqual(ben.result.knowledges, [{ path: 'knowledge/rules' }]);
  });

  test('orders a depersonalisation until the device reports it done', async () => {
    fake.data.users[0].depersonalize = true;
    const ordered = await action('clientsync/preSync', { syncSecret: 's-ann' });
    assert.deepEqual(ordered, { success: true, result: { depersonalize: 'doit' } });

    assert.deepEqual(await action('syncregisterng/dePersonalizeDevice', { syncSecret: 's-ann' }), { success: true, data: 'ok' });
    const after = await action('clientsync/preSync', { syncSecret: 's-ann' });
    assert.equal(after.result.depersonalize, undefined);
    assert.equal(after.result.registryUpdates.userName, 'Ann Lok');
  });

  test('accepts the finish only with the device credential and its identifier code', async () => {
    const answers = await Promise.all(
      [
        { syncSecret: 's-ann', syncDeviceIdCode: 'dev-ann' },
        { syncSecret: 's-ann', syncDeviceIdCode: 'dev-ben' },
        { syncSecret: 's-ann' },
      ].map((fields) => action('clientsync/finished', fields)),
    );
    assert.deepEqual(answers.map((a) => a.success), [true, false, false]);
    assert.equal(answers[0].result, 'ok');
  });
});
