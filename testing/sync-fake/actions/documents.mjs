// Almanac manifests and document downloads, from `fake.data.almanacs` (manifests in their wire
// form) and `fake.data.documents` (bytes and checksum by entry uuid).
//
// How a download is answered can be changed for all of them (`fake.data.downloadMode`) or for one
// uuid (`fake.data.downloadModes[uuid]`): any of the options of a reply, such as
// `{ chunkSize, pauseMs }`, `{ bytesPerSecond }`, `{ contentLength }`, `{ resetAfter }`,
// `{ stallAfter }`, `{ gzip }`, or a fault (`{ status: 500 }`, `{ hang: true }`). Manifests take the
// same by identifier (`fake.data.manifestModes[identifier]`), a fault or a `body` in place of the
// manifest included.
import { reply } from '../sync-fake.mjs';
import { deviceBySecret } from './registration.mjs';
import { bySecret } from './login.mjs';

export const MANIFEST_ROUTE = 'almanacManifest';
export const MANIFEST_PATH = '/capsules/syncmanager/backend/api/v1.0/almanac/download/:identifier';

const notFound = (text) => reply({ status: 404, body: `${text}\n` });

/** @param {import('../sync-fake.mjs').SyncFake} fake */
export function installDocuments(fake) {
  fake.route(
    'GET',
    MANIFEST_PATH,
    (request) => {
      const secret = /^Bearer (.+)$/.exec(request.header('authorization') ?? '')?.[1];
      if (!bySecret(fake, secret)) return reply({ status: 401, body: 'unknown sync secret\n' });
      const manifest = (fake.data.almanacs ?? []).find((almanac) => almanac.identifier === request.params.identifier);
      if (!manifest) return notFound('no such almanac');
      // Whom it is published to is the server's business, not the manifest's.
      const { users: _users, groups: _groups, ...body } = manifest;
      const mode = fake.data.manifestModes?.[request.params.identifier];
      return mode ? reply({ json: body, ...mode }) : body;
    },
    MANIFEST_ROUTE,
  );

  const download = (timetable) => (request) => {
    const query = Object.fromEntries(request.query);
    const device = deviceBySecret(fake, query.syncSecret);
    if (!device || device.deviceIdCode !== query.syncDeviceIdCode) return reply({ status: 403, body: 'unknown device\n' });
    const document = fake.data.documents?.[query.uuid ?? ''];
    if (!document || document.timetable !== timetable) return notFound('no such document');
    const mode = fake.data.downloadModes?.[query.uuid] ?? fake.data.downloadMode ?? {};
    return reply({ headers: { 'content-type': 'application/octet-stream' }, body: document.bytes, ...mode });
  };
  fake.action('clientsync/downloadFile', download(false));
  fake.action('clientsync/downloadTrainscheduleFile', download(true));
}
