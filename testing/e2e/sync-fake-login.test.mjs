// The fake's own answers to registration, session, login and migration, through Node's HTTPS client.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import bcrypt from 'bcryptjs';

import { allActions } from '../sync-fake/actions/index.mjs';
import { challengeHash } from '../sync-fake/actions/login.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { post } from './form-post.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');

/** The client's proof: bcrypt with the "$2a$" form of the salt, back to "$2y$", MD5 with the challenge. */
async function proof(password, { bcryptSalt, challenge }) {
  const hashed = await bcrypt.hash(password, bcryptSalt.replace('$2y$', '$2a$'));
  return challengeHash(hashed.replace('$2a$', '$2y$'), challenge);
}

describe("the fake's registration and login", { timeout: 60_000 }, () => {
  let fake;
  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ actions: allActions, data: {} });
  });
  after(() => fake?.close());
  beforeEach(() => {
    fake.data = demoData();
  });

  const action = (name, fields) => post(fake.actionUrl(name), fields);
  const register = async (deviceIdCode = 'dev-1') =>
    (await action('syncregisterng/preRegisterDevice', { password: 'demo-registration', deviceIdCode, deviceType: 'netbook', appName: 'link5' })).data;
  const loginData = (email) => post(fake.url('/backend/user/getLoginData'), { email, generateNewChallenge: 'true' });
  const personalize = async (device, email, password, deviceIdCode = 'dev-1') => {
    const given = (await loginData(email)).result;
    return action('syncpersonalization/login', {
      loginName: email,
      deviceType: 'netbook',
      registrationPassword: device.syncSecret,
      passwordHash: await proof(password, given),
      deviceIdCode,
    });
  };

  test('checks the registration password', async () => {
    const answers = await Promise.all(
      ['demo-registration', 'wrong', ''].map((password) => action('syncregisterng/checkPassword', { password, deviceType: 'netbook' })),
    );
    assert.deepEqual(answers.map((a) => a.success), [true, false, false]);
    assert.equal(answers[1].backendError, 'Invalid registration password');
  });

  test('pre-registers a device with a fresh credential each time, under the same device id', async () => {
    delete fake.data.registrationDeviceId;
    const first = await register();
    const again = await register();
    const refusedAnswer = await action('syncregisterng/preRegisterDevice', { password: 'x', deviceIdCode: 'dev-1', deviceType: 'netbook', appName: 'link5' });

    assert.equal(again.deviceId, first.deviceId);
    assert.notEqual(again.syncSecret, first.syncSecret);
    assert.equal(refusedAnswer.success, false);
    // The former credential no longer opens a session.
    const sessions = [await action('ionicsync/login', { deviceIdCode: 'dev-1', syncSecret: first.syncSecret }), await action('ionicsync/login', { deviceIdCode: 'dev-1', syncSecret: again.syncSecret })];
    assert.deepEqual(sessions.map((s) => [s.success, typeof s.result]), [[false, 'undefined'], [true, 'string']]);
  });

  test("sends the data set's registrationDeviceId in place of its own: the demo's null, or an empty text", async () => {
    const demo = await register();
    fake.data.registrationDeviceId = '';
    const empty = await register();

    assert.deepEqual([demo.deviceId, empty.deviceId, typeof empty.syncSecret], [null, '', 'string']);
  });

  test('issues "$2y$" salts and a new challenge on every request', async () => {
    const [a, b] = [(await loginData('demo@tamorlink.test')).result, (await loginData('demo@tamorlink.test')).result];
    assert.match(a.bcryptSalt, /^\$2y\$04\$[./A-Za-z0-9]{22}$/);
    assert.equal(a.bcryptSalt, b.bcryptSalt);
    assert.notEqual(a.challenge, b.challenge);
    assert.equal((await loginData('nobody@tamorlink.test')).success, false);
  });

  test('logs a user in with the right proof once, and hands the device over to the next user', async () => {
    const device = await register();
    const dana = await personalize(device, 'demo@tamorlink.test', 'demo');
    assert.deepEqual(dana, {
      success: true,
      result: { userId: 1001, userName: 'Dana Demo', userGroup: 'crew-north', userEmail: 'demo@tamorlink.test', userLang: 'de', customerId: 7 },
    });
    const emil = await personalize(device, 'demo2@tamorlink.test', 'demo2');
    assert.equal(emil.result.userId, 1002);
    const [first, second] = fake.data.users;
    assert.deepEqual([first.syncSecret, second.syncSecret], [undefined, device.syncSecret]);
  });

  for (const [name, change, expected] of [
    ['a wrong password', { password: 'wrong' }, 'Wrong login name or password'],
    ['an unknown device credential', { secret: 'nope' }, 'Unknown sync device'],
    ['another device id', { deviceIdCode: 'dev-2' }, 'Unknown sync device'],
  ]) {
    test(`refuses a login with ${name}`, async () => {
      const device = await register();
      const answer = await personalize({ syncSecret: change.secret ?? device.syncSecret }, 'demo@tamorlink.test', change.password ?? 'demo', change.deviceIdCode);
      assert.deepEqual(answer, { success: false, backendError: expected });
      assert.equal(fake.data.users[0].syncSecret, undefined);
    });
  }

  test('a proof answers its challenge once', async () => {
    const device = await register();
    const given = (await loginData('demo@tamorlink.test')).result;
    const fields = { loginName: 'demo@tamorlink.test', deviceType: 'netbook', registrationPassword: device.syncSecret, passwordHash: await proof('demo', given), deviceIdCode: 'dev-1' };
    assert.deepEqual([(await action('syncpersonalization/login', fields)).success, (await action('syncpersonalization/login', fields)).success], [true, false]);
  });

  test('migrates a device: the same credential, or a fresh one that also reaches its user', async () => {
    const device = await register();
    await personalize(device, 'demo@tamorlink.test', 'demo');
    const same = await action('tamorlinkclient/migrateInconsistentDevice', { syncSecret: device.syncSecret, syncDeviceIdCode: 'dev-1' });
    assert.deepEqual(same, { success: true, result: device.syncSecret });

    fake.data.devices[0].newSecretOnMigration = true;
    const fresh = await action('tamorlinkclient/migrateInconsistentDevice', { syncSecret: device.syncSecret, syncDeviceIdCode: 'dev-1' });
    assert.notEqual(fresh.result, device.syncSecret);
    assert.equal(fake.data.users[0].syncSecret, fresh.result);
    const unknown = await action('tamorlinkclient/migrateInconsistentDevice', { syncSecret: device.syncSecret, syncDeviceIdCode: 'dev-1' });
    assert.equal(unknown.success, false);
  });
});
