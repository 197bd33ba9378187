import { Injector, Signal, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { NEVER, Observable, of, throwError } from 'rxjs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { DateService } from '../core/clock/date.service';
import { DeviceStore } from '../core/device/device.store';
import { SyncHttpService } from '../core/sync-http/sync-http.service';
import { UserStore } from '../core/user/user.store';
import type { User } from '../core/user/user';
import type { UserProfile } from '../core/user/user-profile';
import type { SerialChain } from '../core/store/serial-chain';
import { DriveStore } from '../drive/drive.store';
import { DriveSyncTask } from '../sync/tasks/drive-sync.task';
import { ANN_DEVICE, runOf, setUpSyncTestBed } from '../sync/testing/sync-test-bed';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../testing/fake-key-value-store';
import { RecordingLogger, provideRecordingLogger } from '../testing/recording-logger';
import type { Location } from './location';
import type { Ride, RideCoordinate, RideStation, StoredRide } from './ride';
import { RideStore, RideUploadFailure, RidesNotLoadedError } from './ride.store';

const NOW = Date.UTC(2026, 5, 1, 8, 0, 10);
const PREFIX = '7_3_';
const profileA: UserProfile = { userId: 7, customerId: 3 };
const userA: User = { id: 7, customerId: 3, syncDevice: { serverUrl: 'sync.tamor-sync.test', syncSecret: 'secret-7' } };

const station = (name: string, time = NOW): RideStation => ({ identifier: name.slice(0, 2).toUpperCase(), name, lat: 53.5, lon: 10, time });
const location = (i: number, fields: Partial<Location> = {}): Location => ({
  timestamp: NOW + i * 6000,
  latitude: 53.5 + i * 0.001,
  longitude: 10,
  accuracy: 4,
  ...fields,
});
const coordinates = (count: number, from = 0): RideCoordinate[] =>
  Array.from({ length: count }, (_, i) => ({ idx: from + i, latitude: 53.5 + (from + i) * 0.001, longitude: 10, accuracy: 4, time: NOW + (from + i) * 6000 }));

/** A ride's keys as the store writes them. */
function storedRide(uid: string, count: number, fields: Partial<StoredRide> = {}): Record<string, unknown> {
  const record: StoredRide = {
    uid,
    trainNumber: '4711',
    locoTypes: [146],
    startTime: NOW,
    startStation: station('Hafenkante'),
    distance: count * 111,
    startPause: [NOW],
    coordinateCount: count,
    ...fields,
  };
  const keys: Record<string, unknown> = { [`${PREFIX}trackedRide_${uid}`]: record };
  const all = coordinates(count);
  for (let chunk = 0; chunk * 256 < count; chunk++) keys[`${PREFIX}trackedRideCoordinates_${uid}_${chunk}`] = all.slice(chunk * 256, chunk * 256 + 256);
  return keys;
}

interface Post {
  readonly url: string;
  readonly fields: Record<string, string>;
  readonly context: unknown;
}

let kv: FakeKeyValueStore;
let logger: RecordingLogger;
let posts: Post[];
let answer: (post: Post) => Observable<unknown>;
let clock: ReturnType<typeof signal<Date>>;
let profile: ReturnType<typeof signal<UserProfile | null>>;
let navigate: ReturnType<typeof vi.fn>;

function setUp(initial: Record<string, unknown> = {}) {
  kv = new FakeKeyValueStore(initial);
  logger = new RecordingLogger();
  posts = [];
  answer = () => of({ success: true, result: 'ok' });
  clock = signal(new Date(NOW));
  profile = signal<UserProfile | null>(profileA);
  TestBed.configureTestingModule({
    providers: [
      provideRouter([]),
      provideFakeKeyValueStore(kv),
      provideRecordingLogger(logger),
      { provide: UserStore, useValue: { userProfile: profile, currentUser: signal(userA) } },
      { provide: DeviceStore, useValue: { deviceIdCode: signal('device-1') } },
      { provide: DateService, useValue: { currentDate: clock } },
      {
        provide: SyncHttpService,
        useValue: {
          doPostRequest: (url: string, fields: [string, string][], options: { context: unknown }) => {
            const post = { url, fields: Object.fromEntries(fields), context: options.context };
            posts.push(post);
            return answer(post);
          },
        },
      },
    ],
  });
  const router = TestBed.inject(Router);
  navigate = vi.spyOn(router, 'navigateByUrl').mockResolvedValue(true);
  Object.defineProperty(router, 'navigated', { value: true });
}

/** The members the store keeps to itself. */
const inner = (store: InstanceType<typeof RideStore>) =>
  store as unknown as { _mutations: SerialChain; _ridesMap: Signal<ReadonlyMap<string, Ride>>; _httpRequestRunning: Signal<boolean> };

async function ready() {
  const store = TestBed.inject(RideStore);
  TestBed.tick();
  await inner(store)._mutations.idle();
  return store;
}

const settle = async (store: InstanceType<typeof RideStore>) => {
  for (let i = 0; i < 5; i++) {
    await new Promise((resolve) => setTimeout(resolve, 0));
    await inner(store)._mutations.idle();
  }
};
const keys = () => [...kv.entries.keys()].map((key) => key.slice(PREFIX.length)).sort();
const stored = (name: string) => kv.entries.get(PREFIX + name);
const actions = () => posts.map((post) => post.url.split('/').at(-1) + (post.fields['type'] ? ':' + post.fields['type'] : ''));

beforeEach(() => vi.spyOn(Date, 'now').mockImplementation(() => clock().getTime()));
afterEach(() => {
  TestBed.resetTestingModule();
  vi.restoreAllMocks();
});

describe('RideStore: recording', () => {
  it('starts, stores accepted positions chunk by chunk, pauses and stops', async () => {
    setUp();
    const store = await ready();
    await store.startRide(location(0), 4711, [146], station('Hafenkante'));
    const uid = store.currentRide()!.uid;
    for (let i = 1; i <= 3; i++) await store.addLocation(location(i));
    await store.addLocation(location(3, { timestamp: NOW + 3 * 6000 + 100 }));
    const paused = await store.togglePauseRide();
    await store.addLocation(location(9));
    clock.set(new Date(NOW + 60_000));

    expect([paused, store.ridePaused(), store.coordinates().length, store.duration()]).toEqual([true, true, 4, 0]);
    expect(stored(`trackedRide_${uid}`)).toMatchObject({ coordinateCount: 4, trainNumber: '4711', startPause: [NOW, NOW], startStation: { synced: true } });
    expect(stored(`trackedRideCoordinates_${uid}_0`)).toEqual(coordinates(4));
    expect([stored('currentRide'), stored('trackedRides')]).toEqual([uid, [uid]]);

    await store.togglePauseRide();
    clock.set(new Date(NOW + 70_000));
    await store.stopRide(station('Wendekreis', NOW + 70_000));
    await settle(store);

    expect([store.rideRunning(), stored('currentRide'), stored(`trackedRide_${uid}`)]).toMatchObject([
      false,
      undefined,
      { endStation: { name: 'Wendekreis', synced: true }, endTime: NOW + 70_000, synced: true, syncedCoordinateIndex: 3 },
    ]);
    // idx 0 went with the start; the stop sends the rest.
    expect(actions()).toEqual(['submitStation:Start', 'coordinates', 'coordinates', 'submitStation:End']);
  });

  it('writes the 257th coordinate into chunk 1 and leaves chunk 0 alone; 600 come back whole after a restart', async () => {
    setUp({ [`${PREFIX}trackedRides`]: ['r1'], [`${PREFIX}currentRide`]: 'r1', ...storedRide('r1', 256) });
    let store = await ready();
    store.continueRestoredRide();
    const sets = vi.spyOn(kv, 'set');
    await store.addLocation(location(256));
    expect(sets.mock.calls.map(([key]) => key.slice(PREFIX.length))).toEqual(['trackedRideCoordinates_r1_1', 'trackedRide_r1']);
    for (let i = 257; i < 600; i++) await store.addLocation(location(i));

    TestBed.resetTestingModule();
    const kept = Object.fromEntries(kv.entries);
    setUp(kept);
    store = await ready();
    expect(store.restoredRide()?.coordinates).toEqual(coordinates(600));
    expect(navigate).toHaveBeenCalledWith('/track-ride');
  });

  it('rejects a position whose chunk cannot be written and keeps the ride as it was', async () => {
    setUp({ [`${PREFIX}trackedRides`]: ['r1'], [`${PREFIX}currentRide`]: 'r1', ...storedRide('r1', 3) });
    const store = await ready();
    store.continueRestoredRide();
    kv.failingKeys.set(`${PREFIX}trackedRideCoordinates_r1_0`, new Error('quota'));

    await expect(store.addLocation(location(3))).rejects.toThrow('quota');
    expect(store.coordinates()).toHaveLength(3);
    expect(logger.texts('error')).toEqual(['RideStore: Error on adding ride location.']);
  });

  it.each([
    'trackedRideCoordinates_NEW_0',
    'trackedRide_NEW',
    'trackedRides',
    'currentRide',
  ])('rolls a start back when writing %s fails, attempting every step', async (failing) => {
    setUp({ [`${PREFIX}trackedRides`]: ['r1'], ...storedRide('r1', 2, { endStation: station('Wendekreis') }) });
    const store = await ready();
    const realSet = kv.set.bind(kv);
    vi.spyOn(kv, 'set').mockImplementation(async (key, value) => {
      const name = key.slice(PREFIX.length).replace(/[0-9a-f-]{36}/, 'NEW');
      if (name === failing) throw new Error('disk full');
      return realSet(key, value);
    });
    const before = keys();

    await expect(store.startRide(location(0), 1, [], station('Hafenkante'))).rejects.toThrow('disk full');
    expect([store.rideRunning(), keys(), stored('trackedRides')]).toEqual([false, before, ['r1']]);
  });

  it('logs each failing rollback step', async () => {
    setUp();
    const store = await ready();
    kv.failingKeys.set(`${PREFIX}currentRide`, new Error('broken'));

    await expect(store.startRide(null, 1, [], station('Hafenkante'))).rejects.toThrow('broken');
    expect(logger.texts('error')).toEqual(['RideStore: Error on rolling back failed ride start.', 'RideStore: Error on starting ride.']);
  });

  it('a failed pause or stop leaves the ride as it was', async () => {
    setUp({ [`${PREFIX}trackedRides`]: ['r1'], [`${PREFIX}currentRide`]: 'r1', ...storedRide('r1', 2) });
    const store = await ready();
    store.continueRestoredRide();
    kv.failingKeys.set(`${PREFIX}trackedRide_r1`, new Error('read-only'));

    await expect(store.togglePauseRide()).rejects.toThrow('read-only');
    await expect(store.stopRide(station('Wendekreis'))).rejects.toThrow('read-only');
    expect([store.rideRunning(), store.ridePaused(), store.currentRide()?.endStation]).toEqual([true, false, undefined]);
  });
});

describe('RideStore: loading', () => {
  it.each([
    { what: 'a readable ride', keys: storedRide('r1', 300), loaded: 300 },
    { what: 'a last chunk one entry longer than counted', keys: { ...storedRide('r1', 300), [`${PREFIX}trackedRideCoordinates_r1_1`]: coordinates(45, 256) }, loaded: 300 },
    { what: 'a wrong count', keys: storedRide('r1', 300, { coordinateCount: 2.5 }), loaded: null },
    { what: 'a short chunk', keys: { ...storedRide('r1', 300), [`${PREFIX}trackedRideCoordinates_r1_0`]: coordinates(255) }, loaded: null },
    { what: 'a broken idx run', keys: { ...storedRide('r1', 3), [`${PREFIX}trackedRideCoordinates_r1_0`]: [...coordinates(2), { ...coordinates(4)[3] }] }, loaded: null },
    { what: 'a coordinates member', keys: storedRide('r1', 3, { coordinates: [] } as never), loaded: null },
  ])('$what', async ({ keys: rideKeys, loaded }) => {
    setUp({ [`${PREFIX}trackedRides`]: ['r1', 'r2'], [`${PREFIX}currentRide`]: 'r1', ...rideKeys, ...storedRide('r2', 1, { endStation: station('Wendekreis') }) });
    const before = keys();
    const store = await ready();

    expect(store.restoredRide()?.coordinates.length ?? null).toBe(loaded);
    expect([...inner(store)._ridesMap().keys()]).toEqual(loaded === null ? ['r2'] : ['r1', 'r2']);
    // An unreadable ride keeps its keys; the list and the current key follow.
    expect(keys()).toEqual(loaded === null ? before.filter((k) => k !== 'currentRide') : before);
    expect(stored('trackedRides')).toEqual(loaded === null ? ['r2'] : ['r1', 'r2']);
  });

  it.each([
    { what: 'a running ride is offered again', fields: {}, restored: 'r1', current: 'r1', removed: false },
    { what: 'a stopped ride is not', fields: { endStation: station('Wendekreis') }, restored: null, current: undefined, removed: false },
    { what: 'an uploaded ride is deleted', fields: { endStation: station('Wendekreis'), synced: true }, restored: null, current: undefined, removed: true },
    { what: 'a ride ended without movement is deleted', fields: { endStation: station('Wendekreis'), distance: 0 }, restored: null, current: undefined, removed: true },
  ])('after a restart $what', async ({ fields, restored, current, removed }) => {
    setUp({ [`${PREFIX}trackedRides`]: ['r1', 'r1'], [`${PREFIX}currentRide`]: 'r1', ...storedRide('r1', 3, fields) });
    const store = await ready();

    expect([store.restoredRide()?.uid ?? null, stored('currentRide'), stored('trackedRide_r1') === undefined]).toEqual([restored, current, removed]);
    expect(navigate.mock.calls.length).toBe(restored ? 1 : 0);
  });

  it('a failed read ends in an error, keeps the rides stored and refuses starts', async () => {
    setUp({ [`${PREFIX}trackedRides`]: ['r1'], ...storedRide('r1', 3) });
    kv.failingReads.set(`${PREFIX}trackedRide_r1`, new Error('io'));
    const store = await ready();

    expect([store.initialized(), store.error(), stored('trackedRides')]).toEqual([true, 'Could not load rides.', ['r1']]);
    await expect(store.startRide(null, 1, [], station('Hafenkante'))).rejects.toThrow('Stored rides are not loaded.');
  });

  it('a failed read fails the ride step of a run with its own text, the finished rides kept', async () => {
    setUp({ [`${PREFIX}trackedRides`]: ['r1'], ...storedRide('r1', 2, { endStation: station('Wendekreis') }) });
    kv.failingReads.set(`${PREFIX}trackedRide_r1`, new Error('io'));
    const store = await ready();
    const failed = await store.syncRides({}).then(() => 'uploaded', (error: unknown) => error);
    TestBed.resetTestingModule();

    setUpSyncTestBed({
      providers: [
        { provide: RideStore, useValue: { syncRides: async () => Promise.reject(failed) } },
        { provide: DriveStore, useValue: { syncLocoTypes: async () => undefined, syncStations: async () => undefined } },
      ],
    });
    const task = new DriveSyncTask(TestBed.inject(Injector), { syncDevice: ANN_DEVICE, deviceIdCode: 'dev-1' }, runOf());
    await task.executeSyncTask();

    expect(failed).toBeInstanceOf(RidesNotLoadedError);
    expect(Object.fromEntries(task.getErrors())).toEqual({ 'Ride upload': ['The stored rides could not be read; finished rides stay on the device until they can be.'] });
    expect(kv.entries.get(`${PREFIX}trackedRides`)).toEqual(['r1']);
  });

  it('a slow load for an earlier user gives way to the next', async () => {
    setUp({ [`${PREFIX}trackedRides`]: ['r1'], [`${PREFIX}currentRide`]: 'r1', ...storedRide('r1', 3), '8_3_trackedRides': [] });
    const store = TestBed.inject(RideStore);
    TestBed.tick();
    profile.set({ userId: 8, customerId: 3 });
    TestBed.tick();
    await inner(store)._mutations.idle();

    expect([store.restoredRide(), inner(store)._ridesMap().size, navigate.mock.calls.length]).toEqual([undefined, 0, 0]);
  });

  it('says whose rides it has read only once their read ended, a failed one too', async () => {
    setUp({ [`${PREFIX}trackedRides`]: ['r1'], ...storedRide('r1', 3) });
    const store = TestBed.inject(RideStore);
    const before = store.ridesReadFor();
    TestBed.tick();
    await inner(store)._mutations.idle();
    const read = store.ridesReadFor();
    kv.failingReads.set(`${PREFIX}trackedRide_r1`, new Error('io'));
    profile.set(null);
    TestBed.tick();
    await inner(store)._mutations.idle();
    const signedOut = store.ridesReadFor();
    profile.set(profileA);
    TestBed.tick();
    await inner(store)._mutations.idle();

    expect([before, read, signedOut, store.ridesReadFor(), store.error()]).toEqual([undefined, profileA, null, profileA, 'Could not load rides.']);
  });
});

describe('RideStore: upload', () => {
  async function stoppedRide(count = 3, fields: Partial<StoredRide> = {}) {
    setUp({ [`${PREFIX}trackedRides`]: ['r1'], ...storedRide('r1', count, { endStation: station('Wendekreis', NOW + 999), ...fields }) });
    return ready();
  }

  it('sends the fields in order, times in whole seconds', async () => {
    const store = await stoppedRide(2);
    expect(await store.syncRides({ syncRunId: 'run-1', task: 'DriveSyncTask' })).toEqual([]);

    expect(posts.map((post) => [post.url, Object.keys(post.fields)])).toEqual([
      ['https://sync.tamor-sync.test/capsules/syncmanager/backend/syncrideknowledge/submitStation', ['syncSecret', 'rideUid', 'trainNumber', 'station', 'type', 'locomotionType']],
      ['https://sync.tamor-sync.test/capsules/syncmanager/backend/syncrideknowledge/coordinates', ['syncSecret', 'rideUid', 'coordinates']],
      ['https://sync.tamor-sync.test/capsules/syncmanager/backend/syncrideknowledge/submitStation', ['syncSecret', 'rideUid', 'trainNumber', 'station', 'type', 'locomotionType']],
    ]);
    expect(posts[2].fields).toEqual({
      syncSecret: 'secret-7',
      rideUid: 'r1',
      trainNumber: '4711',
      station: JSON.stringify({ identifier: 'WE', name: 'Wendekreis', lat: 53.5, lon: 10, time: Math.floor((NOW + 999) / 1000) }),
      type: 'End',
      locomotionType: '[146]',
    });
    expect(JSON.parse(posts[1].fields['coordinates'])).toEqual([
      { idx: 0, lat: 53.5, lon: 10, accuracy: 4, time: NOW / 1000 },
      { idx: 1, lat: 53.501, lon: 10, accuracy: 4, time: NOW / 1000 + 6 },
    ]);
    expect(posts[0].context).toEqual({ syncRunId: 'run-1', task: 'DriveSyncTask', rideUid: 'r1', operation: 'upload_ride', phase: 'upload_start_station' });
    expect(stored('trackedRide_r1')).toMatchObject({ synced: true, syncedCoordinateIndex: 1, syncedCoordinates: NOW + 6000 });
  });

  it.each([
    { what: 'after idx 299', fields: { syncedCoordinateIndex: 299 }, first: 300 },
    { what: 'by time without an index', fields: { syncedCoordinates: NOW + 100 * 6000 }, first: 101 },
    { what: 'all', fields: {}, first: 0 },
  ])('pending coordinates: $what, in one request', async ({ fields, first }) => {
    const store = await stoppedRide(600, { startStation: { ...station('Hafenkante'), synced: true }, ...fields });
    await store.syncRides({});

    const sent = JSON.parse(posts[0].fields['coordinates']) as { idx: number }[];
    expect([sent[0].idx, sent.at(-1)!.idx, sent.length]).toEqual([first, 599, 600 - first]);
  });

  it.each([
    { what: 'HTTP 500', reply: () => throwError(() => new Error('HTTP 500 Internal Server Error')), message: 'Ride station upload failed.', code: undefined },
    { what: 'result "OK"', reply: () => of({ success: true, result: 'OK' }), message: 'Server rejected ride upload.', code: 'RIDE_UPLOAD_REJECTED' },
    { what: 'success false', reply: () => of({ success: false, backendError: 'no' }), message: 'Server rejected ride upload.', code: 'RIDE_UPLOAD_REJECTED' },
    { what: 'no JSON', reply: () => throwError(() => new SyntaxError('Unexpected token')), message: 'Ride station upload failed.', code: undefined },
  ])('a reply of $what fails the step and leaves the progress', async ({ reply, message, code }) => {
    const store = await stoppedRide();
    answer = reply;
    const [failure] = await store.syncRides({});

    expect(failure).toBeInstanceOf(RideUploadFailure);
    expect([failure.message, failure.diagnostic]).toEqual([message, { rideUid: 'r1', operation: 'upload_ride', phase: 'upload_start_station', ...(code ? { errorCode: code } : {}) }]);
    expect(stored('trackedRide_r1')).not.toHaveProperty('startStation.synced');
  });

  it('gives up after 30 s, cancelling the request', async () => {
    vi.useFakeTimers({ now: NOW, toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    try {
      const store = await stoppedRide();
      let unsubscribed = false;
      answer = () => new Observable(() => () => (unsubscribed = true));
      const result = store.syncRides({});
      await vi.advanceTimersByTimeAsync(29_999);
      const early = unsubscribed;
      await vi.advanceTimersByTimeAsync(1);
      const [failure] = await result;

      expect([early, unsubscribed, failure.message, inner(store)._httpRequestRunning()]).toEqual([false, true, 'Ride station upload failed.', false]);
    } finally {
      vi.useRealTimers();
    }
  });

  it('a failed progress write is reported as persist_ride and sent again next time', async () => {
    const store = await stoppedRide();
    kv.failingKeys.set(`${PREFIX}trackedRide_r1`, new Error('quota'));
    const [failure] = await store.syncRides({});
    kv.failingKeys.clear();
    await store.syncRides({});

    expect(failure.diagnostic.phase).toBe('persist_ride');
    expect(actions()).toEqual(['submitStation:Start', 'submitStation:Start', 'coordinates', 'submitStation:End']);
  });

  it('a run while a request is in flight reports every stopped ride as busy', async () => {
    setUp({
      [`${PREFIX}trackedRides`]: ['r1', 'r2', 'r3'],
      [`${PREFIX}currentRide`]: 'r3',
      ...storedRide('r1', 2, { endStation: station('Wendekreis') }),
      ...storedRide('r2', 2, { endStation: station('Wendekreis') }),
      ...storedRide('r3', 2),
    });
    const store = await ready();
    answer = () => NEVER;
    void store.syncRides({});
    await Promise.resolve();
    const failures = await store.syncRides({});

    expect(failures.map((f) => [f.diagnostic.rideUid, f.diagnostic.errorCode])).toEqual([
      ['r1', 'RIDE_UPLOAD_IN_PROGRESS'],
      ['r2', 'RIDE_UPLOAD_IN_PROGRESS'],
    ]);
  });

  /** A ride started a second into a 30 s window, and a clock that moves and lets the store react. */
  async function rideInItsFirstWindow() {
    setUp();
    clock.set(new Date(Math.floor(NOW / 30_000) * 30_000 + 1000));
    const store = await ready();
    await store.startRide(null, 1, [], station('Hafenkante'));
    const tick = async (ms: number) => {
      clock.set(new Date(clock().getTime() + ms));
      TestBed.tick();
      await settle(store);
    };
    return { store, tick };
  }

  it('a position taken while a window\'s request is out goes in the next one, not booked as sent', async () => {
    const { store, tick } = await rideInItsFirstWindow();
    const start = clock().getTime();
    await store.addLocation(location(0, { timestamp: start }));
    await store.addLocation(location(1, { timestamp: start + 6000 }));
    await tick(1_000);
    let reply = () => {};
    answer = () =>
      new Observable((subscriber) => {
        reply = () => (subscriber.next({ success: true, result: 'ok' }), subscriber.complete());
      });
    await tick(30_000);
    await store.addLocation(location(2, { timestamp: start + 36_000 }));
    reply();
    await settle(store);
    answer = () => of({ success: true, result: 'ok' });
    await tick(30_000);

    const sent = posts.filter((post) => post.url.endsWith('/coordinates')).map((post) => (JSON.parse(post.fields['coordinates']) as { idx: number }[]).map((c) => c.idx));
    expect(sent).toEqual([[0, 1], [2]]);
  });

  it('sends new coordinates once per 30 s window, not in the first one, and not again after a failure', async () => {
    const { store, tick } = await rideInItsFirstWindow();
    const start = clock().getTime();
    await store.addLocation(location(0, { timestamp: start }));
    await tick(28_000);
    const inFirst = actions().length;
    await tick(2_000);
    const atBoundary = actions().length;
    answer = () => throwError(() => new Error('HTTP 502 Bad Gateway'));
    await store.addLocation(location(1, { timestamp: start + 30_000 }));
    await tick(30_000);
    answer = () => of({ success: true, result: 'ok' });
    await tick(1_000);
    const afterFailure = actions().length;
    await store.togglePauseRide();
    await tick(30_000);

    expect([inFirst, atBoundary, afterFailure, actions().length]).toEqual([1, 2, 3, 4]);
    expect(JSON.parse(posts[3].fields['coordinates'])).toEqual([expect.objectContaining({ idx: 1 })]);
    expect(logger.texts('error')).toContain('RideStore: Ride coordinates upload failed.');
  });
});

describe('RideStore failures in a synchronisation run', () => {
  it('reach the report under the ride heading with the text for their phase', async () => {
    setUp({
      [`${PREFIX}trackedRides`]: ['r1', 'r2'],
      ...storedRide('r1', 2, { endStation: station('Wendekreis') }),
      ...storedRide('r2', 2, { endStation: station('Wendekreis'), startStation: { ...station('Hafenkante'), synced: true } }),
    });
    const store = await ready();
    answer = (post) => (post.fields['rideUid'] === 'r1' ? of({ success: false }) : of({ success: true, result: 'ok' }));
    kv.failingKeys.set(`${PREFIX}trackedRide_r2`, new Error('quota'));
    const failures = await store.syncRides({});
    TestBed.resetTestingModule();

    setUpSyncTestBed({
      providers: [
        { provide: RideStore, useValue: { syncRides: async () => failures } },
        { provide: DriveStore, useValue: { syncLocoTypes: async () => undefined, syncStations: async () => undefined } },
      ],
    });
    const task = new DriveSyncTask(TestBed.inject(Injector), { syncDevice: ANN_DEVICE, deviceIdCode: 'dev-1' }, runOf());
    await task.executeSyncTask();

    expect(Object.fromEntries(task.getErrors())).toEqual({
      'Ride upload': ['Could not upload ride r1.', 'Could not save upload progress for ride r2.'],
    });
  });
});
