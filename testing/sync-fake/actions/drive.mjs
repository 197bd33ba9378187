// Drive mode's reference data: the locomotive types (`locotypeknowledge/getLocoTypesForSyncClient`)
// and the station list (`syncrideknowledge/geoStationList`) of the data set's `locoTypes` (server
// entries `{ id, locoTypeShort, locoTypeLong }`) and `stations` (`{ version, geoStations }`). The
// station list is sent only when the asked version differs; else the held version with no entries.
// The train binding of the driver advisory (`trainbinding/bind`, `trainbinding/unbind`: fields
// `syncSecret`, `trainNumber`, `trainDate`) records the binding in `trainBindings` and answers the
// ticket and the address of the advisory proxy (drive-advisory.mjs).
import { ok, refused } from '../sync-fake.mjs';
import { advisoryProxyUrl, bindTrain, unbindTrain } from './drive-advisory.mjs';
import { bySecret } from './login.mjs';
import { UNKNOWN_DEVICE } from './registration.mjs';

export const NO_TRAIN = 'No train number or train date';
export const NO_BINDING = 'No binding for this train';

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

  const binding = (request) => {
    const { syncSecret, trainNumber, trainDate } = request.form;
    if (!bySecret(fake, syncSecret)) return { refusal: refused(UNKNOWN_DEVICE) };
    if (!trainNumber || !trainDate) return { refusal: refused(NO_TRAIN) };
    return { train: { syncSecret, trainNumber, trainDate } };
  };

  fake.action('trainbinding/bind', (request) => {
    const { refusal, train } = binding(request);
    if (refusal) return refusal;
    const { ticket } = bindTrain(fake, train);
    return ok({ result: 'ok', dasCiTicket: ticket, dasProxyUrl: advisoryProxyUrl(fake), trackDasC: false });
  });

  fake.action('trainbinding/unbind', (request) => {
    const { refusal, train } = binding(request);
    if (refusal) return refusal;
    return unbindTrain(fake, train) ? ok({ result: 'ok' }) : refused(NO_BINDING);
  });
}
