// The session and the user login of a registered device: session login, the login challenge
// and the personalisation of the device for one user.
//
// The server keeps a "$2y$" bcrypt hash per user and hands out its salt with a one-time
// challenge; the client proves the password with MD5 of its own bcrypt result and that
// challenge. A challenge answers one attempt only, right or wrong.
import { createHash, randomBytes } from 'node:crypto';

import bcrypt from 'bcryptjs';

import { ok, refused } from '../sync-fake.mjs';
import { UNKNOWN_DEVICE, deviceBySecret } from './registration.mjs';

/** Cheap on purpose: the fake hashes on every login. */
const BCRYPT_COST = 4;

const toServerForm = (hash) => hash.replace(/^\$2[ab]\$/, '$2y$');
const toLibraryForm = (hash) => hash.replace(/^\$2y\$/, '$2a$');

export const UNKNOWN_USER = 'Unknown user';
export const LOGIN_REFUSED = 'Wrong login name or password';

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

/** Whether the proof matches the user's pending challenge; the challenge is used up either way. */
export function takeChallenge(user, proof) {
  const challenge = user.challenge;
  user.challenge = undefined;
  return !!challenge && proof === challengeHash(passwordHash(user), challenge);
}

const users = (fake) => /** @type {Record<string, any>[]} */ (fake.data.users ?? []);
const byLogin = (fake, name) => users(fake).find((user) => user.email === name || user.loginName === name);
/** The user the device with this credential is personalised for. */
export const bySecret = (fake, secret) => (secret ? users(fake).find((user) => user.syncSecret === secret) : undefined);

/** @param {import('../sync-fake.mjs').SyncFake} fake */
export function installLogin(fake) {
  fake.action('ionicsync/login', (request) => {
    const secret = request.form.syncSecret;
    const known = [deviceBySecret(fake, secret), bySecret(fake, secret)].filter(Boolean);
    if (known.length === 0) return refused(UNKNOWN_DEVICE);
    const sessionId = randomBytes(12).toString('hex');
    for (const holder of known) holder.sessionId = sessionId;
    return ok(sessionId);
  });

  fake.route(
    'POST',
    '/backend/user/getLoginData',
    (request) => {
      const user = byLogin(fake, request.form.email ?? '');
      if (!user) return refused(UNKNOWN_USER);
      passwordHash(user);
      if (request.form.generateNewChallenge === 'true' || !user.challenge) user.challenge = randomBytes(16).toString('hex');
      return ok({ bcryptSalt: user.bcryptSalt, challenge: user.challenge });
    },
    'getLoginData',
  );

  fake.action('syncpersonalization/login', (request) => {
    const { loginName = '', registrationPassword = '', passwordHash: proof = '', deviceIdCode = '' } = request.form;
    const device = deviceBySecret(fake, registrationPassword);
    if (!device || device.deviceIdCode !== deviceIdCode) return refused(UNKNOWN_DEVICE);
    const user = byLogin(fake, loginName);
    if (!user || !takeChallenge(user, proof)) return refused(LOGIN_REFUSED);
    // The device now works for this user: whoever used it before loses its credential.
    for (const other of users(fake)) if (other !== user && other.syncSecret === device.syncSecret) delete other.syncSecret;
    user.syncSecret = device.syncSecret;
    device.userId = user.id;
    return ok({
      userId: user.id,
      userName: [user.firstName, user.lastName].filter(Boolean).join(' '),
      userGroup: user.group ?? '',
      userEmail: user.email,
      userLang: user.language,
      customerId: user.customerId ?? fake.data.customerId,
    });
  });
}
