import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Observable, of, throwError } from 'rxjs';
import { beforeEach, describe, expect, it } from 'vitest';

import { DeviceStore } from '../core/device/device.store';
import { SyncHttpService } from '../core/sync-http/sync-http.service';
import type { User } from '../core/user/user';
import type { UserProfile } from '../core/user/user-profile';
import { UserStore } from '../core/user/user.store';
import { RideStore } from '../geolocation/ride.store';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../testing/fake-key-value-store';
import { RecordingLogger, provideRecordingLogger } from '../testing/recording-logger';
import { DriveStore } from './drive.store';

const PREFIX = '7_3_';
const profileA: UserProfile = { userId: 7, customerId: 3 };
const profileB: UserProfile = { userId: 8, customerId: 3 };
const userA: User = { id: 7, customerId: 3, syncDevice: { serverUrl: 'sync.tamor-sync.test', syncSecret: 'secret-7' } };
const BASE = 'https://sync.tamor-sync.test/capsules/syncmanager/backend/';

const hafen = { uopId: 1, idCode: 'AH', name: 'Hafenkante', lat: 53.55, lon: 9.99, extra: 'kept' };
const muehle = { uopId: 2, idCode: 'AMW', name: 'Mühlenweg', lat: 53.56, lon: 10.01 };
const br146 = { id: 146, typeShort: 'BR 146', typeLong: 'Elektrolok' };

interface Post {
  readonly url: string;
  readonly fields: [string, string][];
}

let kv: FakeKeyValueStore;
let logger: RecordingLogger;
let posts: Post[];
let answers: Record<string, () => Observable<unknown>>;
let profile: ReturnType<typeof signal<UserProfile | null>>;
let deviceId: ReturnType<typeof signal<string | undefined>>;
let rideRunning: ReturnType<typeof signal<boolean>>;

function setUp(initial: Record<string, unknown> = {}) {
  kv = new FakeKeyValueStore(initial);
  logger = new RecordingLogger();
  posts = [];
  answers = {};
  profile = signal<UserProfile | null>(profileA);
  deviceId = signal<string | undefined>('device-1');
  rideRunning = signal(false);
  TestBed.configureTestingModule({
    providers: [
      provideFakeKeyValueStore(kv),
      provideRecordingLogger(logger),
      { provide: UserStore, useValue: { userProfile: profile, currentUser: signal(userA) } },
      { provide: DeviceStore, useValue: { deviceIdCode: deviceId } },
      { provide: RideStore, useValue: { rideRunning } },
      {
        provide: SyncHttpService,
        useValue: {
          doPostRequest: (url: string, fields: [string, string][]) => {
            posts.push({ url, fields });
            const action = url.slice(BASE.length);
            return answers[action]?.() ?? throwError(() => new Error(`unexpected ${url}`));
          },
        },
      },
    ],
  });
}

async function ready() {
  const store = TestBed.inject(DriveStore);
  TestBed.tick();
  await waitInitialized(store);
  return store;
}

async function waitInitialized(store: InstanceType<typeof DriveStore>) {
  for (let i = 0; i < 50 && !store.initialized(); i++) await new Promise((resolve) => setTimeout(resolve, 0));
  await new Promise((resolve) => setTimeout(resolve, 0));
}

const locoReply = (result: unknown, success = true) => () => of({ success, result });
const stationReply = (version: string, geoStations: unknown[]) => () => of({ success: true, result: { version, geoStations } });

describe('DriveStore loading', () => {
  it.each([
    ['nothing stored', {}, { locoTypes: [], stations: [], version: undefined }],
    [
      'a stored user',
      { [`${PREFIX}locoTypes`]: [br146], [`${PREFIX}stations`]: [hafen, muehle], [`${PREFIX}stations_version`]: 'v3' },
      { locoTypes: [br146], stations: [hafen, muehle], version: 'v3' },
    ],
    // Dropping the version with the list: else the next run hears "unchanged" and the list never returns.
    ['an unreadable station list', { [`${PREFIX}stations`]: 'garbage', [`${PREFIX}stations_version`]: 'v3' }, { locoTypes: [], stations: [], version: undefined }],
  ])('%s', async (_name, stored, expected) => {
    setUp(stored);
    const store = await ready();
    expect(store.callState()).toBe('loaded');
    expect(store.initialized()).toBe(true);
    expect(store.locoTypes()).toEqual(expected.locoTypes);
    expect(store.stations()).toEqual(expected.stations);
    answers['syncrideknowledge/geoStationList'] = stationReply('v3', []);
    await store.syncStations();
    expect(posts[0].fields).toEqual([
      ['syncSecret', 'secret-7'],
      ['version', expected.version ?? ''],
    ]);
  });

  it('a failed read ends the first load in the error state, keeping the frame from waiting', async () => {
    setUp();
    kv.failingReads.set(`${PREFIX}stations`, new Error('disk'));
    const store = await ready();
    expect(store.initialized()).toBe(true);
    expect(store.error()).toBe('Could not initialize DriveStore.');
    expect(logger.entries.some((e) => e.level === 'error' && e.text === 'Could not initialize DriveStore.')).toBe(true);
  });

  it('without a profile it is loaded and keeps what it held; another profile loads its own data', async () => {
    setUp({ [`${PREFIX}locoTypes`]: [br146], '8_3_locoTypes': [{ id: 'x', typeShort: 'V 100', typeLong: '' }] });
    const store = await ready();
    profile.set(null);
    TestBed.tick();
    await waitInitialized(store);
    expect(store.callState()).toBe('loaded');
    expect(store.locoTypes()).toEqual([br146]);
    profile.set(profileB);
    TestBed.tick();
    await waitInitialized(store);
    expect(store.locoTypes().map((t) => t.id)).toEqual(['x']);
  });
});

describe('DriveStore locomotive types', () => {
  it('fetches with secret then device id, keeps usable entries in the server order, stores them', async () => {
    setUp();
    const store = await ready();
    answers['locotypeknowledge/getLocoTypesForSyncClient'] = locoReply([
      { id: 218, locoTypeShort: 'BR 218', locoTypeLong: 'Diesellok' },
      { locoTypeShort: 'no id' },
      { id: 1, locoTypeShort: 7 },
      { id: 146, locoTypeShort: 'BR 146', locoTypeLong: null },
    ]);
    await store.syncLocoTypes();
    expect(posts[0].url).toBe(`${BASE}locotypeknowledge/getLocoTypesForSyncClient`);
    expect(posts[0].fields).toEqual([
      ['syncSecret', 'secret-7'],
      ['deviceIdCode', 'device-1'],
    ]);
    const expected = [
      { id: 218, typeShort: 'BR 218', typeLong: 'Diesellok' },
      { id: 146, typeShort: 'BR 146', typeLong: '' },
    ];
    expect(store.locoTypes()).toEqual(expected);
    expect(kv.entries.get(`${PREFIX}locoTypes`)).toEqual(expected);
    expect(logger.entries.some((e) => e.level === 'warn' && e.text.includes('Skipped 2'))).toBe(true);
  });

  it.each([
    ['success false', () => locoReply([], false)(), undefined, true],
    ['a transport error', () => throwError(() => new Error('HTTP 500')), undefined, true],
    ['a reply that is no list', () => of({ success: true, result: 'nope' }), undefined, true],
    ['a failing write', () => locoReply([{ id: 2, locoTypeShort: 'BR 2' }])(), 'write', true],
    ['no device id', () => locoReply([{ id: 2, locoTypeShort: 'BR 2' }])(), 'device', false],
  ])('%s keeps the old list and sets the error state, without failing the caller', async (_name, answer, fault, requested) => {
    setUp({ [`${PREFIX}locoTypes`]: [br146] });
    const store = await ready();
    answers['locotypeknowledge/getLocoTypesForSyncClient'] = answer;
    if (fault === 'write') kv.failingKeys.set(`${PREFIX}locoTypes`, new Error('disk full'));
    if (fault === 'device') deviceId.set(undefined);
    await expect(store.syncLocoTypes()).resolves.toBeUndefined();
    expect(posts.length).toBe(requested ? 1 : 0);
    expect(store.locoTypes()).toEqual([br146]);
    expect(kv.entries.get(`${PREFIX}locoTypes`)).toEqual([br146]);
    expect(store.error()).toBe('Error synchronizing loco types');
  });

  it('without a profile nothing is fetched', async () => {
    setUp();
    const store = await ready();
    profile.set(null);
    await store.syncLocoTypes();
    await store.syncStations();
    expect(posts).toEqual([]);
  });
});

describe('DriveStore stations', () => {
  const held = { [`${PREFIX}stations`]: [hafen], [`${PREFIX}stations_version`]: 'v1' };

  it.each([
    ['a new version with entries', stationReply('v2', [muehle, { idCode: 'X', name: 'no position' }]), [muehle], 'v2'],
    ['the held version with another list', stationReply('v1', [muehle]), [hafen], 'v1'],
    ['a new version with an empty list', stationReply('v2', []), [hafen], 'v1'],
    ['a new version with only unusable entries', stationReply('v2', [{ idCode: 1, name: 'x', lat: 1, lon: 2 }]), [hafen], 'v1'],
    ['success false', () => of({ success: false }), [hafen], 'v1'],
    ['a transport error', () => throwError(() => new Error('HTTP 500')), [hafen], 'v1'],
  ])('%s', async (_name, answer, stations, version) => {
    setUp(held);
    const store = await ready();
    answers['syncrideknowledge/geoStationList'] = answer;
    await expect(store.syncStations()).resolves.toBeUndefined();
    expect(posts[0].url).toBe(`${BASE}syncrideknowledge/geoStationList`);
    expect(store.stations()).toEqual(stations);
    expect(kv.entries.get(`${PREFIX}stations`)).toEqual(stations);
    expect(kv.entries.get(`${PREFIX}stations_version`)).toBe(version);
  });

  it('writes the list before its version, so a failed version write leaves a list the next run replaces', async () => {
    setUp(held);
    const store = await ready();
    kv.failingKeys.set(`${PREFIX}stations_version`, new Error('disk full'));
    answers['syncrideknowledge/geoStationList'] = stationReply('v2', [muehle]);
    await store.syncStations();
    expect(kv.entries.get(`${PREFIX}stations`)).toEqual([muehle]);
    expect(kv.entries.get(`${PREFIX}stations_version`)).toBe('v1');
    expect(store.stations()).toEqual([hafen]);
    expect(store.error()).toBe('Error synchronizing stations');
  });

  it('is fetched without a device id', async () => {
    setUp();
    const store = await ready();
    deviceId.set(undefined);
    answers['syncrideknowledge/geoStationList'] = stationReply('v1', [hafen]);
    await store.syncStations();
    expect(store.stations()).toEqual([hafen]);
  });
});

describe('DriveStore selection and flags', () => {
  beforeEach(() => setUp());

  it('counts rides, the VLB order and the advisory as running, not the QXB order', async () => {
    const store = await ready();
    store.setRunningDigitalOrderQxb(true);
    expect([store.running(), store.runningDigitalOrder()]).toEqual([false, true]);
    store.setRunningDigitalOrderQxb(false);
    for (const start of [() => rideRunning.set(true), () => store.setRunningDigitalOrderVelb(true), () => store.setRunningDriveAdvisory(true)]) {
      rideRunning.set(false);
      store.setRunningDigitalOrderVelb(false);
      store.setRunningDriveAdvisory(false);
      start();
      expect(store.running()).toBe(true);
    }
    expect(store.runningDigitalOrder()).toBe(false);
  });

  it.each([
    [{ enabled: true, valid: true, value: 4711 }, 4711],
    [{ enabled: false, valid: true, value: 4711 }, null],
    [{ enabled: true, valid: false, value: null }, null],
  ])('updateFromField %o', async (field, expected) => {
    const store = await ready();
    store.updateFromField('selectedTrainNumber', field);
    expect(store.selectedTrainNumber()).toBe(expected);
  });

  it('takes a continued ride\'s train number as a number and its locomotive types', async () => {
    const store = await ready();
    store.updateFromContinuedRide({ trainNumber: '4711', locoTypes: [146] });
    expect(store.selectedTrainNumber()).toBe(4711);
    expect(store.selectedLocoTypes()).toEqual([146]);
  });

  it('only the placeholder that set the position can hide the frame', async () => {
    const store = await ready();
    const element = (top: number) => ({ getBoundingClientRect: () => ({ top, left: 5, width: 100, height: 50 }), ownerDocument: { defaultView: { scrollX: 1, scrollY: 2 } } }) as unknown as Element;
    const first = element(10);
    const second = element(20);
    store.showDigitalOrder(first);
    store.showDigitalOrder(second);
    store.hideDigitalOrder(first);
    expect(store.digitalOrderQxbPosition()).toEqual({ top: 22, left: 6, width: 100, height: 50 });
    store.hideDigitalOrder(second);
    expect(store.digitalOrderQxbPosition()).toBeNull();
  });
});
