/** Keys of the key-value store that belong to the device, not to a user. */
export const GlobalStorageKeys = {
  deviceId: 'deviceId',
  preRegisteredSyncDevice: 'preRegisteredSyncDevice',
  currentUser: 'currentUser',
  knownUsers: 'knownUsers',
  customerProfile: 'customerProfile',
} as const;

/** Names of per-user keys; each is stored behind the user's scope prefix. */
export const UserStorageKeys = {
  clientConfiguration: 'client_configuration',
  uiConfiguration: 'ui_configuration',
  tickerMessages: 'tickerMessages',
  remoteIdentity: 'remote-identity',
  almanacIdentifiers: 'almanacIdentifiers',
  files: 'files',
  confirmationRequests: 'confirmationRequests',
  favorites: 'favorites',
  dossiers: 'dossiers',
  lastSearchTerms: 'lastSearchTerms',
  synchronizationReports: 'synchronizationReports',
  synchronizationReportsMeta: 'synchronizationReportsMeta',
  currentRide: 'currentRide',
  trackedRides: 'trackedRides',
  forms: 'forms',
  draftForms: 'draftForms',
  formInProgress: 'formInProgress',
  locoTypes: 'locoTypes',
  stations: 'stations',
  stationsVersion: 'stations_version',
} as const;

/** Per-user key names that carry an identifier. */
export const UserStorageKeyOf = {
  almanac: (identifier: string) => `almanac_${identifier}`,
  synchronizationReportDetails: (id: string) => `synchronizationReportDetails_${id}`,
  trackedRide: (uid: string) => `trackedRide_${uid}`,
  trackedRideCoordinates: (uid: string, chunk: number) => `trackedRideCoordinates_${uid}_${chunk}`,
} as const;
