// The user settings of a registered device: language and password change, the client
// configuration and the ticker messages. A user of the data set is found by the device
// credential it was given (`syncSecret`).
import { ok, refused } from '../sync-fake.mjs';
import { bySecret, takeChallenge } from './login.mjs';
import { UNKNOWN_DEVICE } from './registration.mjs';

/** The server's shortest acceptable password. */
export const MIN_PASSWORD_LENGTH = 8;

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
