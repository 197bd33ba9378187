// The device registration: the registration password, the pre-registration that hands out the
// device's credential, and the one-time upgrade of a registration an earlier client made.
import { randomBytes } from 'node:crypto';

import { ok, refused } from '../sync-fake.mjs';

export const WRONG_REGISTRATION_PASSWORD = 'Invalid registration password';
export const MISSING_DEVICE = 'Missing device id code';
export const UNKNOWN_DEVICE = 'Unknown sync device';

const devices = (fake) => /** @type {Record<string, any>[]} */ (fake.data.devices ??= []);
export const deviceBySecret = (fake, secret) => (secret ? devices(fake).find((device) => device.syncSecret === secret) : undefined);

const newSecret = () => randomBytes(16).toString('hex');

/** @param {import('../sync-fake.mjs').SyncFake} fake */
export function installRegistration(fake) {
  const passwordAccepted = (password) => !!fake.data.registrationPassword && password === fake.data.registrationPassword;

  fake.action('syncregisterng/checkPassword', (request) =>
    passwordAccepted(request.form.password) ? { success: true } : refused(WRONG_REGISTRATION_PASSWORD),
  );

  fake.action('syncregisterng/preRegisterDevice', (request) => {
    const { password, deviceIdCode, deviceType, appName } = request.form;
    if (!passwordAccepted(password)) return refused(WRONG_REGISTRATION_PASSWORD);
    if (!deviceIdCode) return refused(MISSING_DEVICE);
    // Registering again gives the device a new credential; the old one stops working.
    const list = devices(fake);
    const before = list.findIndex((device) => device.deviceIdCode === deviceIdCode);
    const device = { deviceId: before >= 0 ? list[before].deviceId : list.length + 1, deviceIdCode, deviceType, appName, syncSecret: newSecret(), migrated: true };
    if (before >= 0) list[before] = device;
    else list.push(device);
    // A data set with `registrationDeviceId` sends that instead (null or "", as some servers do).
    const deviceId = 'registrationDeviceId' in fake.data ? fake.data.registrationDeviceId : device.deviceId;
    return { success: true, data: { syncSecret: device.syncSecret, deviceId } };
  });

  fake.action('tamorlinkclient/migrateInconsistentDevice', (request) => {
    const { syncSecret, syncDeviceIdCode } = request.form;
    const device = deviceBySecret(fake, syncSecret);
    if (!device || device.deviceIdCode !== syncDeviceIdCode) return refused(UNKNOWN_DEVICE);
    // A device flagged so gets a fresh credential, which then also replaces the users' copies.
    if (device.newSecretOnMigration) {
      const fresh = newSecret();
      for (const user of fake.data.users ?? []) if (user.syncSecret === device.syncSecret) user.syncSecret = fresh;
      device.syncSecret = fresh;
      device.newSecretOnMigration = false;
    }
    device.migrated = true;
    return ok(device.syncSecret);
  });
}
