// A synchronisation run of a personalised device: the stolen-device check, the pre-synchronisation
// with the user's identity, registry data and published almanacs, the finish and the
// depersonalisation notice. The read confirmations are answered by their own module.
//
// From the data set: `user.identity` (else `data.identity`, else no pages), `user.depersonalize`
// (true orders a depersonalisation until the device's notice clears it), `device.stolen`, and the
// lists `data.almanacs` ({identifier, version, path}) and `data.knowledges` ({path}). An entry of
// those lists with `users` (user ids) or `groups` (group names) is published only to them,
// otherwise to everyone.
import { ok, refused } from '../sync-fake.mjs';
import { bySecret } from './login.mjs';
import { UNKNOWN_DEVICE, deviceBySecret } from './registration.mjs';

const NO_IDENTITY = { pages: [], options: {} };

/** Whether an entry of the data set is published to the user. */
export function publishedTo(entry, user) {
  if (!entry.users && !entry.groups) return true;
  return (entry.users ?? []).includes(user.id) || (entry.groups ?? []).includes(user.group);
}

const published = (list, user) => (list ?? []).filter((entry) => publishedTo(entry, user));

/** The pre-synchronisation result for a user of the data set. */
export function preSyncResult(fake, user) {
  if (user.depersonalize) return { depersonalize: 'doit' };
  return {
    identity: user.identity ?? fake.data.identity ?? NO_IDENTITY,
    registryUpdates: {
      usergroup: user.group ?? '',
      userName: [user.firstName, user.lastName].filter(Boolean).join(' '),
      userEmail: user.email ?? '',
      userlang: user.language ?? '',
    },
    almanacs: published(fake.data.almanacs, user).map(({ identifier, version, path }) => ({ identifier, version, path })),
    knowledges: published(fake.data.knowledges, user).map(({ path }) => ({ path })),
  };
}

/** @param {import('../sync-fake.mjs').SyncFake} fake */
export function installSynchronization(fake) {
  fake.action('syncregisterng/checkStolen', (request) => {
    const device = deviceBySecret(fake, request.form.syncSecret);
    if (!device) return refused(UNKNOWN_DEVICE);
    return { success: true, data: device.stolen ? 'yes!' : 'no' };
  });

  fake.action('clientsync/preSync', (request) => {
    const user = bySecret(fake, request.form.syncSecret);
    if (!user) return refused(UNKNOWN_DEVICE);
    return ok(preSyncResult(fake, user));
  });

  fake.action('clientsync/finished', (request) => {
    const { syncSecret, syncDeviceIdCode } = request.form;
    const device = deviceBySecret(fake, syncSecret);
    if (!device || !syncDeviceIdCode || device.deviceIdCode !== syncDeviceIdCode) return refused(UNKNOWN_DEVICE);
    return ok('ok');
  });

  fake.action('syncregisterng/dePersonalizeDevice', (request) => {
    const secret = request.form.syncSecret;
    if (!deviceBySecret(fake, secret)) return refused(UNKNOWN_DEVICE);
    for (const user of fake.data.users ?? []) if (user.syncSecret === secret) user.depersonalize = false;
    return { success: true, data: 'ok' };
  });
}
