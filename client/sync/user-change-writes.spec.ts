// A write for one user that waits while the current user changes starts from that user's stored
// records, whatever another user's (or nobody's) records memory holds meanwhile, and leaves the
// other user's records alone.
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { of } from 'rxjs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { DateService } from '../core/clock/date.service';
import { DeviceStore } from '../core/device/device.store';
import { SyncHttpService } from '../core/sync-http/sync-http.service';
import type { User } from '../core/user/user';
import { UserStore } from '../core/user/user.store';
import { AlmanacStore } from '../documents/catalogue/almanac.store';
import { DossierStore } from '../documents/dossiers/dossier.store';
import { FavoritesStore } from '../documents/favorites/favorites.store';
import { SearchStore } from '../documents/search/search.store';
import type { FileEntry } from '../documents/catalogue/file-entry';
import { FilesStore } from '../documents/catalogue/files.store';
import { DriveStore } from '../drive/drive.store';
import { RideStore } from '../geolocation/ride.store';
import { FakeHost } from '../testing/fake-host';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../testing/fake-key-value-store';
import { RecordingLogger, provideRecordingLogger } from '../testing/recording-logger';
import { provideTextsAsKeys } from '../testing/texts-as-keys';
import { SynchronizationReportStore } from './reports/synchronization-report.store';
import type { SyncReportHead } from './reports/sync-report';

const device = { serverUrl: 'sync.tamor-sync.test', syncSecret: 'secret' };
const ANN: User = { id: 1, syncDevice: device };
const BOB: User = { id: 2, syncDevice: device };
const ann = (name: string) => `1_7_${name}`;
const bob = (name: string) => `2_7_${name}`;

const manifest = (identifier: string) => ({ identifier, version: '1', path: `data/${identifier}/`, files: [] });
const entry = (uuid: string): FileEntry => ({ uuid, parentUuid: 'alm', name: uuid, fileType: 'pdf', checksum: `c-${uuid}` });
const head = (id: string, day: number): SyncReportHead => ({ id, state: 'unread', synchronizationDate: new Date(Date.UTC(2026, 0, day)).toISOString() });
const folder = (name: string) => ({ uid: name, name, createdAt: new Date(Date.UTC(2026, 0, 1)), dossierItems: [] });
const station = (idCode: string) => ({ uopId: idCode.length, idCode, name: idCode, lat: 53.5, lon: 10 });

const SEED = {
  currentUser: ANN,
  customerProfile: { customerId: 7 },
  [ann('almanacIdentifiers')]: JSON.stringify(['ann-old', 'ann-two']),
  [ann('almanac_ann-old')]: manifest('ann-old'),
  [ann('almanac_ann-two')]: manifest('ann-two'),
  [bob('almanacIdentifiers')]: JSON.stringify(['bob-old']),
  [bob('almanac_bob-old')]: manifest('bob-old'),
  [ann('files')]: [entry('ann-old')],
  [bob('files')]: [entry('bob-old')],
  [ann('synchronizationReportsMeta')]: [head('ann-2', 2), head('ann-1', 1)],
  [bob('synchronizationReportsMeta')]: [head('bob-1', 3)],
  [ann('stations')]: [station('ANN')],
  [ann('stations_version')]: 'v1',
  // Bob holds the server's version already: compared with his, Ann's list would count as current.
  [bob('stations')]: [station('BOB')],
  [bob('stations_version')]: 'v2',
  [ann('favorites')]: ['ann-old'],
  [bob('favorites')]: ['bob-old'],
  [ann('dossiers')]: [folder('ann-old')],
  [bob('dossiers')]: [folder('bob-old')],
  [ann('lastSearchTerms')]: ['ann-old'],
  [bob('lastSearchTerms')]: ['bob-old'],
};

interface Stores {
  almanacs: InstanceType<typeof AlmanacStore>;
  files: InstanceType<typeof FilesStore>;
  reports: InstanceType<typeof SynchronizationReportStore>;
  drive: InstanceType<typeof DriveStore>;
  favorites: InstanceType<typeof FavoritesStore>;
  dossiers: InstanceType<typeof DossierStore>;
  search: InstanceType<typeof SearchStore>;
}

interface WriteCase {
  name: string;
  write: (stores: Stores) => Promise<unknown>;
  /** The store's records of one user as stored, and as memory shows them for the current user. */
  stored: (kv: FakeKeyValueStore, key: (name: string) => string) => unknown;
  shown: (stores: Stores) => unknown;
  /** Ann's stored records once her write has landed. */
  annAfter: unknown;
}

const storedIndex = (kv: FakeKeyValueStore, key: (name: string) => string) => JSON.parse(String(kv.entries.get(key('almanacIdentifiers'))));
const storedHeads = (kv: FakeKeyValueStore, key: (name: string) => string) =>
  (kv.entries.get(key('synchronizationReportsMeta')) as SyncReportHead[]).map(({ id, state }) => `${id} ${state}`);
const storedStations = (kv: FakeKeyValueStore, key: (name: string) => string) => (kv.entries.get(key('stations')) as { idCode: string }[]).map((s) => s.idCode);

const CASES: WriteCase[] = [
  {
    name: 'a stored manifest',
    write: ({ almanacs }) => almanacs.addAlmanac(manifest('ann-new')),
    stored: storedIndex,
    shown: ({ almanacs }) => [...(almanacs.almanacIdentifiers() ?? [])],
    annAfter: ['ann-old', 'ann-two', 'ann-new'],
  },
  {
    name: 'a removed manifest',
    write: ({ almanacs }) => almanacs.deleteAlmanac('ann-old'),
    stored: storedIndex,
    shown: ({ almanacs }) => [...(almanacs.almanacIdentifiers() ?? [])],
    annAfter: ['ann-two'],
  },
  {
    name: 'written file entries',
    write: ({ files }) => files.addOrUpdateFiles([entry('ann-new')], true),
    stored: (kv, key) => (kv.entries.get(key('files')) as FileEntry[]).map((e) => e.uuid),
    shown: ({ files }) => files.files().map((e) => e.uuid),
    annAfter: ['ann-old', 'ann-new'],
  },
  {
    name: 'a report marked as read',
    write: ({ reports }) => reports.markAsRead(head('ann-1', 1)),
    stored: storedHeads,
    shown: ({ reports }) => reports.syncReports().map(({ id, state }) => `${id} ${state}`),
    annAfter: ['ann-2 unread', 'ann-1 confirmed'],
  },
  {
    name: 'a new station list',
    write: ({ drive }) => drive.syncStations(),
    stored: storedStations,
    shown: ({ drive }) => drive.stations().map((s) => s.idCode),
    annAfter: ['NEW'],
  },
  {
    name: 'a new favourite',
    write: ({ favorites }) => favorites.addFavorite('ann-new'),
    stored: (kv, key) => kv.entries.get(key('favorites')),
    shown: ({ favorites }) => favorites.favorites(),
    annAfter: ['ann-old', 'ann-new'],
  },
  {
    name: 'a new work folder',
    write: ({ dossiers }) => dossiers.addDossier('ann-new'),
    stored: (kv, key) => (kv.entries.get(key('dossiers')) as { name: string }[]).map((f) => f.name),
    shown: ({ dossiers }) => [...(dossiers.dossierMap()?.values() ?? [])].map((f) => f.name),
    annAfter: ['ann-old', 'ann-new'],
  },
  {
    name: 'a search term',
    write: async ({ search }) => {
      search.addSearchTerm('ann-new');
      await vi.waitFor(() => expect(kv.entries.get(ann('lastSearchTerms'))).toContain('ann-new'));
    },
    stored: (kv, key) => kv.entries.get(key('lastSearchTerms')),
    shown: ({ search }) => search.lastSearchTerms(),
    annAfter: ['ann-new', 'ann-old'],
  },
];

type Change = 'to another user while the write waits' | "to another user before the writer's load has ended" | "back to the writer before their load has ended";
const CHANGES: Change[] = ['to another user while the write waits', "to another user before the writer's load has ended", "back to the writer before their load has ended"];

let host: FakeHost;
let kv: FakeKeyValueStore;
let stationVersionsAsked: string[];
beforeEach(() => {
  host = FakeHost.install();
  stationVersionsAsked = [];
});
afterEach(() => {
  host.uninstall();
  TestBed.resetTestingModule();
});

/** Holds every operation on Ann's keys until released, in the order they came. */
function holdAnnsKeys(): () => void {
  let release: () => void = () => undefined;
  const held = new Promise<void>((resolve) => (release = resolve));
  for (const operation of ['get', 'set', 'remove'] as const) {
    const original = kv[operation].bind(kv) as (key: string, value?: unknown) => Promise<unknown>;
    (kv as unknown as Record<string, unknown>)[operation] = async (key: string, value?: unknown) => {
      if (key.startsWith(ann(''))) await held;
      return original(key, value);
    };
  }
  return release;
}

function setUp(): { stores: Stores; users: InstanceType<typeof UserStore> } {
  kv = new FakeKeyValueStore(SEED);
  TestBed.configureTestingModule({
    providers: [
      provideFakeKeyValueStore(kv),
      provideTextsAsKeys(),
      provideRecordingLogger(new RecordingLogger()),
      { provide: DateService, useValue: { localToday: signal(new Date(2026, 0, 5)), currentMinute: signal(0) } },
      { provide: DeviceStore, useValue: { deviceIdCode: signal('device-1') } },
      { provide: RideStore, useValue: { rideRunning: signal(false) } },
      {
        provide: SyncHttpService,
        useValue: {
          doPostRequest: (_url: string, fields: [string, string][]) => {
            stationVersionsAsked.push(new Map(fields).get('version') ?? '');
            return of({ success: true, result: { version: 'v2', geoStations: [station('NEW')] } });
          },
        },
      },
    ],
  });
  const users = TestBed.inject(UserStore);
  const stores: Stores = {
    almanacs: TestBed.inject(AlmanacStore),
    files: TestBed.inject(FilesStore),
    reports: TestBed.inject(SynchronizationReportStore),
    drive: TestBed.inject(DriveStore),
    favorites: TestBed.inject(FavoritesStore),
    dossiers: TestBed.inject(DossierStore),
    search: TestBed.inject(SearchStore),
  };
  return { stores, users };
}

const settle = async () => {
  TestBed.tick();
  for (let i = 0; i < 20; i++) await Promise.resolve();
  TestBed.tick();
};

async function loaded(stores: Stores, key: (name: string) => string) {
  await settle();
  await vi.waitFor(() => {
    const { almanacs, files, drive, favorites, dossiers, search } = stores;
    expect([almanacs, files, drive, favorites, dossiers, search].map((store) => store.loaded())).toEqual([true, true, true, true, true, true]);
    for (const { stored, shown } of CASES) expect(shown(stores)).toEqual(stored(kv, key));
  });
}

async function signIn(users: InstanceType<typeof UserStore>, user: User) {
  await users.setUser(user);
  await users.setCustomerProfile({ customerId: 7 });
  await settle();
}

describe.each(CASES)('$name for Ann', (write) => {
  it.each(CHANGES)('with the current user changing %s starts from her stored records', async (change) => {
    const { stores, users } = setUp();
    const bobBefore = CASES.map(({ stored }) => stored(new FakeKeyValueStore(SEED), bob));
    let release: () => void;
    let writing: Promise<unknown>;
    if (change === 'to another user while the write waits') {
      await vi.waitFor(() => expect(users.userProfile()?.userId).toBe(1));
      await loaded(stores, ann);
      release = holdAnnsKeys();
      writing = write.write(stores);
      await signIn(users, BOB);
    } else if (change === "to another user before the writer's load has ended") {
      release = holdAnnsKeys();
      await vi.waitFor(() => expect(users.userProfile()?.userId).toBe(1));
      await settle();
      writing = write.write(stores);
      await signIn(users, BOB);
    } else {
      await vi.waitFor(() => expect(users.userProfile()?.userId).toBe(1));
      await loaded(stores, ann);
      await signIn(users, BOB);
      await loaded(stores, bob);
      release = holdAnnsKeys();
      await signIn(users, ANN);
      writing = write.write(stores);
    }
    await settle();
    release();
    await writing;
    await settle();

    expect(write.stored(kv, ann)).toEqual(write.annAfter);
    expect(CASES.map(({ stored }) => stored(kv, bob))).toEqual(bobBefore);
    const current = users.userProfile()?.userId === 1 ? ann : bob;
    await vi.waitFor(() => expect(write.shown(stores)).toEqual(write.stored(kv, current)));
    if (write.name === 'a new station list') {
      expect([stationVersionsAsked, kv.entries.get(ann('stations_version'))]).toEqual([['v1'], 'v2']);
    }
  });
});
