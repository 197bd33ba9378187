// Drive mode's reference data: the locomotive types (`locotypeknowledge/getLocoTypesForSyncClient`)
// and the station list (`syncrideknowledge/geoStationList`) of the data set's `locoTypes` (server
// entries `{ id, locoTypeShort, locoTypeLong }`) and `stations` (`{ version, geoStations }`). The
// station list is sent only when the asked version differs; else the held version with no entries.
import { ok, refused } from '../sync-fake.mjs';
import { bySecret } from './login.mjs';
import { UNKNOWN_DEVICE } from './registration.mjs';

/** @param {import('../sync-fake.mjs').SyncFake} fake */
export function installDrive(fake) {
  fake.action('locotypeknowledge/getLocoTypesForSyncClient', (request) => {
    if (!bySecret(fake, request.form.syncSecret) || !request.form.deviceIdCode) return refused(UNKNOWN_DEVICE);
    return ok(fake.data.locoTypes ?? []);
  });

  fake.action('syncrideknowledge/geoStationList', (request) => {
    if (!bySecret(fake, request.form.syncSecret)) return refused(UNKNOWN_DEVICE);
    const { version = '', geoStations = [] } = fake.data.stations ?? {};
    return ok({ version, geoStations: request.form.version === version ? [] : geoStations });
  });
}
