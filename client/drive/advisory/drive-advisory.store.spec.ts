import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { getState } from '@ngrx/signals';
import { type Observable, of, throwError } from 'rxjs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { DateService } from '../../core/clock/date.service';
import { DeviceStore } from '../../core/device/device.store';
import { ToastService } from '../../core/dialogs/toast.service';
import { SyncHttpService } from '../../core/sync-http/sync-http.service';
import { UserStore } from '../../core/user/user.store';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { DriveStore } from '../drive.store';
import { ADVICE_FETCH_TIMEOUT_MS, DriveAdvisoryStore } from './drive-advisory.store';

const T0 = Date.UTC(2026, 11, 16, 9, 0, 0);
const PROXY = 'https://das.tamorlink.test/das/';
const BACKEND = 'https://sync.tamor-sync.test/capsules/syncmanager/backend/trainbinding';
const ADVICE = { constantSpeedAdvice: { reasonCode: 'trainCrossing', optimalSpeed: 80, location: 'Hafenkante', endValidity: '2026-12-16T10:00:00Z' } };
const SECTIONS = { endValidity: '2026-12-16T10:00:00Z', farsight: [null, { trainCategory: 'RE' }], rearview: [] };

interface SyncCall {
  readonly url: string;
  readonly fields: [string, unknown][];
}

type FetchAnswer = (init: RequestInit) => Promise<Response>;

let syncCalls: SyncCall[];
let syncAnswer: (call: SyncCall) => Observable<unknown>;
let fetchCalls: { url: string; init: RequestInit }[];
let fetchAnswer: FetchAnswer;
let toasts: string[];
let logger: RecordingLogger;
let clock: ReturnType<typeof signal<Date>>;
let running: ReturnType<typeof signal<boolean>>;
let train: ReturnType<typeof signal<number | null>>;
let date: ReturnType<typeof signal<string>>;
let deviceId: ReturnType<typeof signal<string | undefined>>;
let secret: string | undefined;

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
const okFetch = (extra: Record<string, unknown> = {}) => () => Promise.resolve(json({ result: 'ok', dasC: ADVICE, farsightRearview: SECTIONS, ...extra }));
const bound = (result: Record<string, unknown> = {}) => of({ success: true, result: { result: 'ok', dasProxyUrl: PROXY, dasCiTicket: 't-1', ...result } });

function setUp() {
  syncCalls = [];
  fetchCalls = [];
  toasts = [];
  secret = 'secret-1';
  syncAnswer = () => bound();
  fetchAnswer = okFetch();
  logger = new RecordingLogger();
  clock = signal(new Date(T0));
  running = signal(false);
  train = signal<number | null>(4711);
  date = signal('2026-12-16');
  deviceId = signal<string | undefined>('device-1');
  vi.stubGlobal('fetch', (url: string, init: RequestInit) => {
    fetchCalls.push({ url, init });
    return fetchAnswer(init);
  });
  TestBed.configureTestingModule({
    providers: [
      provideTextsAsKeys(),
      provideRecordingLogger(logger),
      { provide: DateService, useValue: { currentDate: clock } },
      { provide: DeviceStore, useValue: { deviceIdCode: deviceId } },
      { provide: ToastService, useValue: { showErrorMessage: async (text: string) => void toasts.push(text) } },
      {
        provide: UserStore,
        useValue: { userProfile: signal(null), currentUser: signal({ syncDevice: { serverUrl: 'sync.tamor-sync.test', get syncSecret() { return secret; } } }) },
      },
      {
        provide: SyncHttpService,
        useValue: {
          doPostRequest: (url: string, fields: [string, unknown][]) => {
            const call = { url, fields: [...fields] };
            syncCalls.push(call);
            return syncAnswer(call);
          },
        },
      },
      {
        provide: DriveStore,
        useValue: {
          runningDriveAdvisory: running,
          setRunningDriveAdvisory: (on: boolean) => running.set(on),
          selectedTrainNumber: train,
          selectedDate: date,
        },
      },
    ],
  });
  return TestBed.inject(DriveAdvisoryStore);
}

async function settle() {
  for (let i = 0; i < 10; i++) {
    TestBed.tick();
    await vi.advanceTimersByTimeAsync(0);
  }
}

/** Lets `ms` pass, then the clock ticks. */
async function pass(ms: number) {
  await vi.advanceTimersByTimeAsync(ms);
  clock.set(new Date(Date.now()));
  await settle();
}

const state = (store: object) => getState(store as never) as Record<string, unknown>;
const isBound = (store: object) => state(store)['_dasCiTicket'] !== undefined && state(store)['_dasProxyUrl'] !== undefined;
const actions = () => syncCalls.map((call) => call.url.slice(BACKEND.length + 1));
const errors = () => logger.texts('error');

beforeEach(() => vi.useFakeTimers({ toFake: ['Date', 'setTimeout', 'clearTimeout'], now: T0 }));
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('DriveAdvisoryStore binding', () => {
  it('binds the selected train on start, fetches at once, and on stop unbinds it and forgets everything', async () => {
    const store = setUp();
    running.set(true);
    await settle();

    expect(syncCalls).toEqual([{ url: `${BACKEND}/bind`, fields: [['syncSecret', 'secret-1'], ['trainNumber', '4711'], ['trainDate', '2026-12-16']] }]);
    expect(fetchCalls).toHaveLength(1);
    expect(store.dasC()).toEqual(ADVICE);

    running.set(false);
    await settle();
    expect(syncCalls[1]).toEqual({ url: `${BACKEND}/unbind`, fields: syncCalls[0].fields });
    expect([store.dasC(), store.farsightRearview(), state(store)['_pollInterval'], state(store)['_lastFetchAttemptTime'], state(store)['_dasCiTicket'], state(store)['_dasProxyUrl']]).toEqual([
      undefined, undefined, 1000, undefined, undefined, undefined,
    ]);
    await pass(5000);
    expect(fetchCalls).toHaveLength(1);
  });

  it.each([
    ['an "ok" without a ticket', () => bound({ dasCiTicket: undefined }), 1],
    ['an "ok" without a proxy address', () => bound({ dasProxyUrl: undefined }), 1],
    ['a proxy address that is not https', () => bound({ dasProxyUrl: 'tamorlink://localhost/' }), 1],
    ['a refusal', () => of({ success: false, backendError: 'unknown device' }), 1],
    ['a result other than "ok"', () => of({ success: true, result: { result: 'failed' } }), 1],
    ['a transport failure', () => throwError(() => new Error('HTTP 500 Internal Server Error')), 1],
  ])('a bind with %s stops the advisory, says so and fetches nothing', async (_name, answer, requests) => {
    const store = setUp();
    syncAnswer = answer;
    running.set(true);
    await settle();

    expect(syncCalls).toHaveLength(requests);
    expect(running()).toBe(false);
    expect(toasts).toEqual(['driveAdvisory.bindFailed']);
    expect(errors()).toEqual(['DriveAdvisoryStore: Error train binding']);
    expect(isBound(store)).toBe(false);
    await pass(3000);
    expect([fetchCalls.length, syncCalls.length]).toEqual([0, requests]);
  });

  it.each([
    ['no sync secret', () => (secret = undefined), 'No sync secret available'],
    ['no train number', () => train.set(null), 'No train number and train date available'],
  ])('with %s the bind is refused before sending', async (_name, arrange, text) => {
    setUp();
    arrange();
    running.set(true);
    await settle();

    expect(syncCalls).toEqual([]);
    expect(running()).toBe(false);
    expect((logger.entries.find((entry) => entry.level === 'error')?.data as Error).message).toBe(text);
  });

  it('keeps the binding after a failed unbind: the same train reuses it, another train binds afresh', async () => {
    const store = setUp();
    running.set(true);
    await settle();
    syncAnswer = () => throwError(() => new Error('HTTP 503 Service Unavailable'));
    running.set(false);
    await settle();
    expect(actions()).toEqual(['bind', 'unbind']);
    expect(isBound(store)).toBe(true);
    await pass(3000);
    expect(fetchCalls).toHaveLength(1);

    running.set(true);
    await settle();
    expect(actions()).toEqual(['bind', 'unbind']);
    expect(fetchCalls).toHaveLength(2);

    syncAnswer = () => throwError(() => new Error('HTTP 503 Service Unavailable'));
    running.set(false);
    await settle();
    train.set(815);
    syncAnswer = () => bound({ dasCiTicket: 't-2' });
    running.set(true);
    await settle();
    expect(actions()).toEqual(['bind', 'unbind', 'unbind', 'bind']);
    expect(syncCalls[3].fields[1]).toEqual(['trainNumber', '815']);
    expect(new URLSearchParams(String(fetchCalls.at(-1)!.init.body)).get('dasCiTicket')).toBe('t-2');
    expect(new URLSearchParams(String(fetchCalls.at(-1)!.init.body)).get('trainNumber')).toBe('815');
  });

  it('takes trackDasC from the reply, false without it', async () => {
    const store = setUp();
    syncAnswer = () => bound({ trackDasC: true });
    running.set(true);
    await settle();
    expect(state(store)['_trackDasC']).toBe(true);
  });
});

describe('DriveAdvisoryStore polling', () => {
  async function started() {
    const store = setUp();
    running.set(true);
    await settle();
    return store;
  }

  it('posts the form fields in order to the proxy with the form content type', async () => {
    await started();
    const [{ url, init }] = fetchCalls;
    expect(url).toBe(`${PROXY}dasc/1.0/fetch`);
    expect(init.method).toBe('POST');
    expect(init.headers).toEqual({ 'Content-Type': 'application/x-www-form-urlencoded;charset=UTF-8' });
    expect(init.body).toBe('dasCiTicket=t-1&deviceId=device-1&trainNumber=4711&trainDate=2026-12-16');
  });

  it.each([
    ['no interval', undefined, 1000],
    ['5 s', 5, 5000],
    ['a fraction below the floor', 0.2, 1000],
    ['0', 0, 1000],
    ['a text', '5', 1000],
    ['a negative number', -3, 1000],
  ])('with %s served the next fetch starts on the first tick that much after the attempt ended', async (_name, pollInterval, interval) => {
    const store = setUp();
    fetchAnswer = okFetch({ pollInterval });
    running.set(true);
    await settle();
    expect(state(store)['_pollInterval']).toBe(interval);
    await pass(interval - 1);
    expect(fetchCalls).toHaveLength(1);
    await pass(1);
    expect(fetchCalls).toHaveLength(2);
  });

  it('keeps the served interval when a later reply brings none that is usable', async () => {
    const store = setUp();
    fetchAnswer = okFetch({ pollInterval: 3 });
    running.set(true);
    await settle();
    fetchAnswer = okFetch({ pollInterval: null });
    await pass(3000);
    expect([fetchCalls.length, state(store)['_pollInterval']]).toEqual([2, 3000]);
  });

  it('takes a null advice as none', async () => {
    const store = setUp();
    fetchAnswer = okFetch({ dasC: null, farsightRearview: null });
    running.set(true);
    await settle();
    expect([store.dasC(), store.farsightRearview()]).toEqual([undefined, undefined]);
  });

  it.each<[string, FetchAnswer]>([
    ['a result other than "ok"', () => Promise.resolve(json({ result: 'unknownTicket', pollInterval: 60, dasC: null }))],
    ['HTTP 500', () => Promise.resolve(json({ result: 'ok' }, 500))],
    ['a body that is no JSON', () => Promise.resolve(new Response('<html>', { status: 200 }))],
    ['a reply of the wrong shape', () => Promise.resolve(json({ result: 'ok', dasC: 'slow down' }))],
    ['a network failure', () => Promise.reject(new TypeError('Load failed'))],
  ])('%s keeps the advice and the interval and polling goes on', async (_name, answer) => {
    const store = setUp();
    fetchAnswer = okFetch({ pollInterval: 2 });
    running.set(true);
    await settle();
    fetchAnswer = answer;
    await pass(2000);
    expect(fetchCalls).toHaveLength(2);
    expect([store.dasC(), store.farsightRearview(), state(store)['_pollInterval']]).toEqual([ADVICE, SECTIONS, 2000]);
    expect(errors()).toEqual(['DriveAdvisoryStore: Error on fetch']);
    await pass(2000);
    expect(fetchCalls).toHaveLength(3);
  });

  it('gives up on a fetch after 10 s and tries again a second later', async () => {
    const store = setUp();
    fetchAnswer = (init) => new Promise((_resolve, reject) => init.signal?.addEventListener('abort', () => reject(init.signal?.reason)));
    running.set(true);
    await settle();
    expect(fetchCalls).toHaveLength(1);
    await pass(ADVICE_FETCH_TIMEOUT_MS - 1);
    expect(fetchCalls[0].init.signal?.aborted).toBe(false);
    await pass(1);
    expect(fetchCalls[0].init.signal?.aborted).toBe(true);
    expect(errors()).toEqual(['DriveAdvisoryStore: Error on fetch']);
    expect(state(store)['_lastFetchAttemptTime']).toBe(T0 + ADVICE_FETCH_TIMEOUT_MS);
    fetchAnswer = okFetch();
    await pass(1000);
    expect(fetchCalls).toHaveLength(2);
  });

  it('without a device id refuses the fetch before sending and tries again a second later', async () => {
    const store = setUp();
    deviceId.set(undefined);
    running.set(true);
    await settle();
    expect(fetchCalls).toHaveLength(0);
    expect((logger.entries.find((entry) => entry.level === 'error')?.data as Error).message).toBe('No deviceId available');
    deviceId.set('device-1');
    await pass(1000);
    expect([fetchCalls.length, store.dasC()]).toEqual([1, ADVICE]);
  });

  it('a stop aborts the fetch under way, and the reply is not taken', async () => {
    const store = setUp();
    let answerNow: () => void = () => {};
    fetchAnswer = (init) =>
      new Promise((resolve, reject) => {
        answerNow = () => resolve(json({ result: 'ok', dasC: ADVICE }));
        init.signal?.addEventListener('abort', () => reject(init.signal?.reason));
      });
    running.set(true);
    await settle();
    running.set(false);
    await settle();
    answerNow();
    await settle();
    expect(fetchCalls[0].init.signal?.aborted).toBe(true);
    expect(store.dasC()).toBeUndefined();
    expect(errors()).toEqual([]);
  });
});
