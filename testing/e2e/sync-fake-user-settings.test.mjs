// The fake's own answers to the user-setting actions, through Node's HTTPS client.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { dirname, join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { post } from './form-post.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
// bcrypt of "secret" with this salt, computed once with the system's libxcrypt.
const SALT = '$2y$04$abcdefghijklmnopqrstuu';
const SECRET_HASH = '$2y$04$abcdefghijklmnopqrstuu2r9OfJnfCsdneAXAGHnS4UpFFP8WIrW';

const md5 = (text) => createHash('md5').update(text, 'utf8').digest('hex');

describe('the fake\'s user settings', { timeout: 60_000 }, () => {
  let fake;
  const user = () => fake.data.users[0];
  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ actions: allActions, data: {} });
  });
  after(() => fake?.close());
  beforeEach(() => {
    fake.data = {
      users: [{ email: 'ann@tamor-sync.test', password: 'secret', bcryptSalt: SALT, syncSecret: 's-ann', language: 'en' }],
      clientConfiguration: { passwordChangeRequired: false },
      tickerMessages: [{ id: 1, text: 'Welcome' }],
    };
  });

  const changePassword = async (oldHash, newPassword) =>
    post(fake.actionUrl('syncusersettings/changePassword'), { syncSecret: 's-ann', deviceIdCode: 'dev', oldPassword: oldHash, newPassword });
  const challenge = async () =>
    (await post(fake.url('/backend/user/getLoginData'), { email: 'ann@tamor-sync.test', generateNewChallenge: 'true' })).result;

  test('opens a session for a known device credential only', async () => {
    const answers = [
      await post(fake.actionUrl('ionicsync/login'), { deviceIdCode: 'dev', syncSecret: 's-ann' }),
      await post(fake.actionUrl('ionicsync/login'), { deviceIdCode: 'dev', syncSecret: 'nobody' }),
    ];
    assert.deepEqual(answers.map((a) => [a.success, typeof a.result]), [[true, 'string'], [false, 'undefined']]);
  });

  test('accepts the challenge hash of the right password once', async () => {
    const given = await challenge();
    assert.equal(given.bcryptSalt, SALT);
    const proof = md5(SECRET_HASH + given.challenge);

    assert.deepEqual(await changePassword(proof, 'long enough'), { success: true, result: 'Ok' });
    assert.equal(user().password, 'long enough');
    // The same proof does not work twice.
    assert.equal((await changePassword(proof, 'another one')).backendError, 'Wrong password');
  });

  for (const [name, proof, newPassword, expected] of [
    ['a wrong password', (c) => md5(SECRET_HASH.replace('W', 'X') + c), 'long enough', { success: false, backendError: 'Wrong password' }],
    ['a hash without the challenge', () => md5(SECRET_HASH), 'long enough', { success: false, backendError: 'Wrong password' }],
    ['a short new password', (c) => md5(SECRET_HASH + c), 'short', { success: false, result: { errors: { newpassword: [{ type: 'error', msg: 'The password must have at least 8 characters.' }] } } }],
  ]) {
    test(`refuses ${name}`, async () => {
      const given = await challenge();
      assert.deepEqual(await changePassword(proof(given.challenge), newPassword), expected);
      assert.equal(user().password, 'secret');
    });
  }

  test('reports each rule of the data set, met or broken', async () => {
    fake.data.passwordRules = [
      { minLength: 8, msg: 'At least 8 characters' },
      { pattern: '[0-9]', msg: 'A digit' },
    ];
    const results = [];
    for (const newPassword of ['short1', 'long enough', 'long enough 1']) {
      const given = await challenge();
      const answer = await changePassword(md5(SECRET_HASH + given.challenge), newPassword);
      results.push(answer.result === 'Ok' ? 'Ok' : answer.result.errors.newpassword.map((rule) => rule.type));
    }
    assert.deepEqual(results, [['error', 'correct'], ['correct', 'error'], 'Ok']);
    assert.equal(user().password, 'long enough 1');
  });

  test('demands a new password of a user until it has changed', async () => {
    user().passwordChangeRequired = true;
    const config = async () => (await post(fake.actionUrl('tamorlinkclient/getConfig'), { syncSecret: 's-ann', deviceIdCode: 'dev' })).result;
    const before = await config();
    const given = await challenge();
    await changePassword(md5(SECRET_HASH + given.challenge), 'long enough');
    assert.deepEqual([before, await config()], [{ passwordChangeRequired: true }, { passwordChangeRequired: false }]);
  });

  test('changes the language, answers the configuration and the ticker messages of the user', async () => {
    const form = { syncSecret: 's-ann', deviceIdCode: 'dev' };
    assert.equal((await post(fake.actionUrl('syncusersettings/changeLanguage'), { ...form, emailOrIdCode: '', languageCode: 'de' })).success, true);
    assert.equal(user().language, 'de');
    assert.deepEqual(await post(fake.actionUrl('tamorlinkclient/getConfig'), form), { success: true, result: { passwordChangeRequired: false } });
    const ticker = await post(fake.actionUrl('syncng/getTickerMessages'), { syncSecret: 's-ann' });
    assert.equal(ticker.result[0].message, 'Welcome');
    assert.ok(ticker.result[0].validUntil > Date.now() / 1000);
    assert.equal((await post(fake.actionUrl('syncng/getTickerMessages'), { syncSecret: '' })).success, false);
  });
});
