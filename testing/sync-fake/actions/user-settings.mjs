// The user settings of a registered device: language and password change, the client
// configuration and the ticker messages. A user of the data set is found by the device
// credential it was given (`syncSecret`).
import { ok, refused } from '../sync-fake.mjs';
import { bySecret, takeChallenge } from './login.mjs';
import { UNKNOWN_DEVICE } from './registration.mjs';

/** The server's shortest acceptable password. */
export const MIN_PASSWORD_LENGTH = 8;

/** The rules a new password must meet unless the data set names its own (`passwordRules`). */
export const DEFAULT_PASSWORD_RULES = [{ minLength: MIN_PASSWORD_LENGTH, msg: `The password must have at least ${MIN_PASSWORD_LENGTH} characters.` }];

/** Each rule with whether the password meets it, as the server reports them. */
export function ruleResults(rules, password) {
  return rules.map((rule) => {
    const met = password.length >= (rule.minLength ?? 0) && (rule.pattern === undefined || new RegExp(rule.pattern).test(password));
    return { type: met ? 'correct' : 'error', msg: rule.msg };
  });
}

/** @param {import('../sync-fake.mjs').SyncFake} fake */
export function installUserSettings(fake) {
  fake.action('syncusersettings/changeLanguage', (request) => {
    const user = bySecret(fake, request.form.syncSecret);
    if (!user) return refused(UNKNOWN_DEVICE);
    user.language = request.form.languageCode;
    return ok(null);
  });

  fake.action('syncusersettings/changePassword', (request) => {
    const user = bySecret(fake, request.form.syncSecret);
    if (!user) return refused(UNKNOWN_DEVICE);
    if (!takeChallenge(user, request.form.oldPassword)) return refused('Wrong password');
    const next = request.form.newPassword ?? '';
    const results = ruleResults(fake.data.passwordRules ?? DEFAULT_PASSWORD_RULES, next);
    if (results.some((result) => result.type === 'error')) return { success: false, result: { errors: { newpassword: results } } };
    user.password = next;
    // The demand is met once the password has changed.
    user.passwordChangeRequired = false;
    return ok('Ok');
  });

  fake.action('tamorlinkclient/getConfig', (request) => {
    const user = bySecret(fake, request.form.syncSecret);
    if (!user) return refused(UNKNOWN_DEVICE);
    const configuration = user.clientConfiguration ?? fake.data.clientConfiguration ?? {};
    return ok(user.passwordChangeRequired === undefined ? configuration : { ...configuration, passwordChangeRequired: user.passwordChangeRequired });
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
