// The fake's own answers to the read confirmations and the knowledge subscriptions.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { post } from './form-post.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
const request = (requestId, extra = {}) => ({
  requestId,
  uuid: `f${requestId}`,
  name: `F${requestId}`,
  path: '/',
  checksum: 'c',
  confirmationQuestion: 'Read?',
  buttonText: 'Yes',
  signatureRequired: false,
  ...extra,
});

describe('the fake\'s documents actions', { timeout: 60_000 }, () => {
  let fake;
  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ actions: allActions, data: {} });
  });
  after(() => fake?.close());
  beforeEach(() => {
    fake.data = {
      users: [
        { id: 1, syncSecret: 's-ann', confirmationRequests: [request(1), request(2, { signatureRequired: true })] },
        { id: 2, syncSecret: 's-bob', confirmationRequests: [request(3)] },
      ],
      knowledgeGroups: [{ id: 10, name: 'Routes' }],
      knowledges: [
        { id: 100, name: 'North', syncKnowledgeGroupId: 10, path: 'k/north', users: [2] },
        { id: 101, name: 'South', syncKnowledgeGroupId: 10, path: 'k/south', users: [] },
      ],
    };
  });

  const sync = (secret, confirmedFiles) => post(fake.actionUrl('ionicsync/syncConfirmations'), { syncSecret: secret, confirmedFiles });

  test('marks the uploaded requests of the user confirmed and answers the open ones', async () => {
    const answer = await sync('s-ann', JSON.stringify([{ requestId: 2, confirmationTimestamp: 'T', signature: 'data:x' }, { requestId: 3, confirmationTimestamp: 'T' }]));
    assert.deepEqual(answer, { success: true, result: { confirmationRequests: [request(1)] } });
    assert.deepEqual(fake.data.confirmedFiles, [{ userId: 1, requestId: 2, confirmationTimestamp: 'T', signature: 'data:x' }]);
    assert.equal(fake.data.users[1].confirmationRequests[0].confirmationTimestamp, undefined);
  });

  test('with omitEmptyConfirmations leaves the list out once none is open, and only then', async () => {
    fake.data.omitEmptyConfirmations = true;
    const ann = await sync('s-ann', JSON.stringify([{ requestId: 1, confirmationTimestamp: 'T' }]));
    const bob = await sync('s-bob', '[]');

    assert.deepEqual([ann, bob], [
      { success: true, result: { confirmationRequests: [request(2, { signatureRequired: true })] } },
      { success: true, result: { confirmationRequests: [request(3)] } },
    ]);
    const annDone = await sync('s-ann', JSON.stringify([{ requestId: 2, confirmationTimestamp: 'T', signature: 'data:x' }]));
    assert.deepEqual(annDone, { success: true, result: {} });
  });

  for (const [name, secret, confirmedFiles, backendError] of [
    ['an unknown device', 'nobody', '[]', 'Unknown sync device'],
    ['an upload that is no list', 's-ann', '{"requestId":1}', 'Invalid confirmedFiles'],
    ['an upload that is no JSON', 's-ann', '[', 'Invalid confirmedFiles'],
  ]) {
    test(`refuses ${name}`, async () => {
      const answer = await sync(secret, confirmedFiles);
      assert.deepEqual([answer.success, answer.backendError], [false, backendError]);
    });
  }

  test('lists groups and collections with the user\'s subscriptions and switches them', async () => {
    const list = async (secret) => (await post(fake.actionUrl('syncuserknowledge/getUserKnowledges'), { syncSecret: secret })).result;
    const toggle = (action, id) => post(fake.actionUrl(`syncuserknowledge/${action}`), { syncSecret: 's-ann', syncKnowledgeId: String(id) });
    const subscribed = async (secret) => (await list(secret)).knowledges.filter((k) => k.isSubscribed).map((k) => k.id);

    assert.deepEqual((await list('s-ann')).groups, [{ id: 10, name: 'Routes' }]);
    assert.deepEqual([await subscribed('s-ann'), await subscribed('s-bob')], [[], [100]]);
    assert.deepEqual(await toggle('subscribeUser', 100), { success: true, result: 'ok' });
    assert.deepEqual(await toggle('subscribeUser', 100), { success: true, result: 'ok' });
    assert.deepEqual(fake.data.knowledges[0].users, [2, 1]);
    assert.deepEqual(await toggle('unsubscribeUser', 100), { success: true, result: 'ok' });
    assert.deepEqual([await subscribed('s-ann'), await subscribed('s-bob')], [[], [100]]);
    assert.equal((await toggle('subscribeUser', 999)).success, false);
  });
});
