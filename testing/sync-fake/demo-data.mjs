// The small data set of the demo server: what a person needs to register the device and log
// in, and what the first synchronisation brings. Login names are e-mail addresses.
import { demoHomeOptions } from './demo-documents.mjs';
import { demoForms } from './demo-forms.mjs';

/** What the pre-synchronisation gives every demo user: folder pages, the daily La, route knowledge and the options. */
export function demoIdentity() {
  return {
    pages: [
      { id: 'me', type: 'folder', title: { de: 'Meine Dokumente', en: 'My documents' }, config: { path: 'documents/users/{userid}' } },
      { id: 'group', type: 'folder', title: { de: 'Dokumente der Gruppe', en: 'Group documents' }, config: { path: 'documents/groups/{usergroup}' } },
      { id: 'everyone', type: 'folder', title: { de: 'Dokumente für alle', en: 'Documents for everyone' }, config: { path: 'documents/everyone' } },
      { id: 'la', type: 'dailyla', title: { de: 'Tägliche La', en: 'Daily La' }, config: { path: 'dailyla/{usergroup}' } },
      { id: 'rk', type: 'routeknowledge', title: { de: 'Streckenkenntnis', en: 'Routeknowledge' } },
    ],
    // "Track ride" records over the replayed demo track.
    options: { ...demoHomeOptions(), autoSync: { onAppStart: true, interval: 900 }, enableGpsTracking: true, enableForms: true },
  };
}

/** The data set with `options` added to every user's identity options. */
export function withUserOptions(data, options) {
  const users = data.users.map((user) => ({ ...user, identity: { ...user.identity, options: { ...user.identity?.options, ...options } } }));
  return { ...data, users };
}

/**
 * Work folders and the shared device (profile choice, sign-out, inactive-user clean-up) for every
 * user. Only the demo turns them on: the tests of other pages count the menu and the login steps.
 */
export const withSharedDeviceDemo = (data) =>
  withUserOptions(data, { enableWorkFolders: true, multiUserSupportAvailable: true, multiUserSupportEnabled: true });

/** The demo banner's lines: where work folders and the shared-device features are found. */
export function sharedDeviceBanner() {
  return [
    "  Work folders:          a PDF's bookmark button files the page (a new folder from its dialog); menu → Work folders",
    '  Signing out:           menu → Log out; the login then offers the profiles of the users signed in before',
  ];
}

export function demoData() {
  return {
    /** Asked for once, when the device is registered at the server. */
    registrationPassword: 'demo-registration',
    customerId: 7,
    users: [
      {
        id: 1001,
        loginName: 'demo@tamorlink.test',
        email: 'demo@tamorlink.test',
        password: 'demo',
        firstName: 'Dana',
        lastName: 'Demo',
        group: 'crew-north',
        language: 'de',
        identity: demoIdentity(),
      },
      {
        id: 1002,
        loginName: 'demo2@tamorlink.test',
        email: 'demo2@tamorlink.test',
        password: 'demo2',
        firstName: 'Emil',
        lastName: 'Example',
        group: 'crew-south',
        language: 'en',
        // The demo server asks this user for a new password at the first login.
        passwordChangeRequired: true,
        identity: demoIdentity(),
      },
    ],
    /** Filled by the registrations. */
    devices: [],
    // Shapes a real server may send and the client must take: no device id at registration, and
    // a confirmations reply without its list while nothing is open.
    registrationDeviceId: null,
    omitEmptyConfirmations: true,
    forms: demoForms(),
    locoTypes: [
      { id: 146, locoTypeShort: 'BR 146', locoTypeLong: 'Elektrolok' },
      { id: 218, locoTypeShort: 'BR 218', locoTypeLong: 'Diesellok' },
      // Without a long name, as the server sends some.
      { id: 101, locoTypeShort: 'BR 101' },
    ],
    // Along the replayed demo track, one beside it (within 1 km of its start), and far ones that
    // only the search finds.
    stations: {
      version: 'demo-1',
      geoStations: [
        { uopId: 1, idCode: 'AH', name: 'Hafenkante', lat: 53.5511, lon: 9.9937 },
        { uopId: 2, idCode: 'AMW', name: 'Mühlenweg', lat: 53.5571, lon: 10.0125 },
        { uopId: 3, idCode: 'AWK', name: 'Wendekreis', lat: 53.5631, lon: 10.0312 },
        { uopId: 4, idCode: 'AKM', name: 'Kaimauer', lat: 53.5546, lon: 9.9981 },
        { uopId: 5, idCode: 'MOM', name: 'Obermühle', lat: 48.1402, lon: 11.5601 },
        { uopId: 6, idCode: 'KTB', name: 'Talbrück', lat: 50.9413, lon: 6.9583 },
        { uopId: 7, idCode: 'SSU', name: 'Seeufer', lat: 47.6603, lon: 9.1758 },
      ],
    },
    tickerMessages: [{ id: 1, text: 'Willkommen beim TamorLink-Demoserver.' }],
    identity: { pages: [], options: demoHomeOptions() },
  };
}
