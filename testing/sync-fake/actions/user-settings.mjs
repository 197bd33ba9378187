// The user settings and the session of a registered device: session login, the login
// challenge, language and password change, the client configuration and the ticker messages.
//
// A user of the data set is found by the device credential it was given (`syncSecret`). Each
// user gets a bcrypt salt of its own on first use; the fake checks a challenge hash the way the
// server does: MD5 of the stored "$2y$" bcrypt hash followed by the one-time challenge.
import { createHash, randomBytes } from 'node:crypto';

import bcrypt from 'bcryptjs';

import { ok, refused } from '../sync-fake.mjs';

/** Cheap on purpose: the fake hashes on every login. */
const BCRYPT_COST = 4;
/** The server's shortest acceptable password. */
export const MIN_PASSWORD_LENGTH = 8;

const toServerForm = (hash) => hash.replace(/^\$2a\$/, '$2y$');
const toLibraryForm = (hash) => hash.replace(/^\$2y\$/, '$2a$');

/** The user's "$2y$" hash of its current password, made on first use. */
function passwordHash(user) {
  if (user.passwordHashFor !== user.password) {
    user.bcryptSalt ??= toServerForm(bcrypt.genSaltSync(BCRYPT_COST));
    user.passwordHash = toServerForm(bcrypt.hashSync(user.password, toLibraryForm(user.bcryptSalt)));
    user.passwordHashFor = user.password;
  }
  return user.passwordHash;
}

/** What a client sends for the password and the challenge it was given. */
export function challengeHash(hash, challenge) {
  return createHash('md5').update(hash + challenge, 'utf8').digest('hex');
}

const users = (fake) => /** @type {Record<string, any>[]} */ (fake.data.users ?? []);
const byLogin = (fake, name) => users(fake).find((user) => user.email === name || user.loginName === name);
const bySecret = (fake, secret) => (secret ? users(fake).find((user) => user.syncSecret === secret) : undefined);

const UNKNOWN_DEVICE = 'Unknown sync device';

/** @param {import('../sync-fake.mjs').SyncFake} fake */
export function installUserSettings(fake) {
  fake.action('ionicsync/login', (request) => {
    const user = bySecret(fake, request.form.syncSecret);
    if (!user) return refused(UNKNOWN_DEVICE);
    user.sessionId = randomBytes(12).toString('hex');
    return ok(user.sessionId);
  });

  fake.route(
    'POST',
    '/backend/user/getLoginData',
    (request) => {
      const user = byLogin(fake, request.form.email ?? '');
      if (!user) return refused('Unknown user');
      passwordHash(user);
      if (request.form.generateNewChallenge === 'true' || !user.challenge) user.challenge = randomBytes(16).toString('hex');
      return ok({ bcryptSalt: user.bcryptSalt, challenge: user.challenge });
    },
    'getLoginData',
  );

  fake.action('syncusersettings/changeLanguage', (request) => {
    const user = bySecret(fake, request.form.syncSecret);
    if (!user) return refused(UNKNOWN_DEVICE);
    user.language = request.form.languageCode;
    return ok(null);
  });

  fake.action('syncusersettings/changePassword', (request) => {
    const user = bySecret(fake, request.form.syncSecret);
    if (!user) return refused(UNKNOWN_DEVICE);
    const challenge = user.challenge;
    // A challenge answers one attempt only.
    user.challenge = undefined;
    if (!challenge || request.form.oldPassword !== challengeHash(passwordHash(user), challenge)) return refused('Wrong password');
    const next = request.form.newPassword ?? '';
    if (next.length < MIN_PASSWORD_LENGTH) {
      return { success: false, result: { errors: { newpassword: [`The password must have at least ${MIN_PASSWORD_LENGTH} characters.`] } } };
    }
    user.password = next;
    return ok('Ok');
  });

  fake.action('tamorlinkclient/getConfig', (request) => {
    const user = bySecret(fake, request.form.syncSecret);
    if (!user) return refused(UNKNOWN_DEVICE);
    return ok(user.clientConfiguration ?? fake.data.clientConfiguration ?? {});
  });

  fake.action('syncng/getTickerMessages', (request) => {
    const user = bySecret(fake, request.form.syncSecret);
    if (!user) return refused(UNKNOWN_DEVICE);
    const now = Math.floor(Date.now() / 1000);
    // The demo data names only the text; such messages stay valid for a day.
    const messages = user.tickerMessages ?? fake.data.tickerMessages ?? [];
    return ok(messages.map((entry) => ({ ...entry, message: entry.message ?? entry.text, validUntil: entry.validUntil ?? now + 86_400 })));
  });
}
