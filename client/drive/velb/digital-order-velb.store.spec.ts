import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { DateService } from '../../core/clock/date.service';
import { ConfigurationStore } from '../../core/configuration/configuration.store';
import { DialogService } from '../../core/dialogs/dialog.service';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import type { DigitalOrderVelbUserRole } from '../drive-records';
import { DriveStore } from '../drive.store';
import { DigitalOrderVelbLeadService } from './digital-order-velb-lead.service';
import { DigitalOrderVelbStore } from './digital-order-velb.store';
import { DOPProxyHttpService } from './dop-proxy-http.service';
import type { DopResult } from './dop-result';
import { VelbAlertsService } from './velb-alerts.service';

const T0 = Date.UTC(2026, 11, 16, 9, 0, 0);
const TRAIN = 'https://dop.tamorlink.test/v1/trains/4711/operation-dates/2026-12-16';
const LIST = `${TRAIN}/digital-order-lists/LeadingTrainDriver`;
const ACCESS = { companyCode: 'NB', createdAt: 'c', userId: 'u', signature: 's' };

const b64 = (text: string) => btoa(text);
const wireList = (version: string, role: DigitalOrderVelbUserRole = 'LeadingTrainDriver') => ({
  trainNumber: '4711',
  operationDate: '2026-12-16',
  userRole: role,
  version,
  usedStyling: b64('p{}'),
  digitalOrders: [{ content: { asHtml: b64('<p>x</p>') }, id: 'o1', isRevoked: false, isAcknowledgementReset: false, isAcknowledged: false, isCompleted: false }],
});
const ok = (result?: unknown): DopResult => ({ success: true, result });
const fail = (status?: number, error?: string): DopResult => ({ success: false, ...(status === undefined ? {} : { status }), ...(error ? { error } : {}) });

interface Sent {
  readonly method: 'GET' | 'POST';
  readonly url: string;
  readonly version?: string;
  readonly body?: unknown;
  readonly signal?: AbortSignal;
}

let sent: Sent[];
let answer: (request: Sent) => DopResult | Promise<DopResult>;
let clock: ReturnType<typeof signal<Date>>;
let running: ReturnType<typeof signal<boolean>>;
let role: ReturnType<typeof signal<DigitalOrderVelbUserRole>>;
let train: ReturnType<typeof signal<number | null>>;
let infos: string[];
let confirmations: string[];
let confirmAnswer: boolean;
let logger: RecordingLogger;
let auth: unknown[];
let platformUrl: ReturnType<typeof signal<string | undefined>>;

// The poll measures its interval with the real time; the clock signal only wakes it.
beforeEach(() => vi.useFakeTimers({ toFake: ['Date'], now: T0 }));
afterEach(() => vi.useRealTimers());

function setUp() {
  sent = [];
  infos = [];
  confirmations = [];
  confirmAnswer = true;
  auth = [];
  answer = () => ok();
  clock = signal(new Date(T0));
  platformUrl = signal<string | undefined>('https://dop.tamorlink.test');
  running = signal(false);
  role = signal<DigitalOrderVelbUserRole>('LeadingTrainDriver');
  train = signal<number | null>(4711);
  logger = new RecordingLogger();
  const record = (request: Sent) => {
    sent.push(request);
    return Promise.resolve(answer(request));
  };
  TestBed.configureTestingModule({
    providers: [
      provideRecordingLogger(logger),
      { provide: DateService, useValue: { currentDate: clock } },
      { provide: ConfigurationStore, useValue: { velbDigitalOrderUrl: platformUrl } },
      {
        provide: DriveStore,
        useValue: {
          runningDigitalOrderVelb: running,
          setRunningDigitalOrderVelb: (on: boolean) => running.set(on),
          selectedTrainNumber: train,
          selectedDate: signal('2026-12-16'),
          selectedVelbAccessData: signal(ACCESS),
          selectedVelbUserRole: role,
        },
      },
      {
        provide: DOPProxyHttpService,
        useValue: {
          setAuthentication: (access: unknown) => auth.push(access),
          doGetRequest: (url: string, version?: string, abort?: AbortSignal) => record({ method: 'GET', url, version, signal: abort }),
          doPostRequest: (url: string, body?: unknown) => record({ method: 'POST', url, body }),
        },
      },
      {
        provide: DialogService,
        useValue: {
          infoAlert: async (key: string) => void infos.push(key),
          confirmAlertWithTitle: async (title: string) => (confirmations.push(title), confirmAnswer),
        },
      },
      {
        provide: VelbAlertsService,
        useValue: {
          confirmForceTakeLead: async () => (confirmations.push('force'), confirmAnswer),
          confirmTakeLeadAgain: async () => (confirmations.push('again'), confirmAnswer),
        },
      },
    ],
  });
  const store = TestBed.inject(DigitalOrderVelbStore);
  const lead = TestBed.inject(DigitalOrderVelbLeadService);
  return { store, lead };
}

async function settle() {
  for (let i = 0; i < 12; i++) {
    TestBed.tick();
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
}

async function advance(ms: number) {
  clock.set(new Date(clock().getTime() + ms));
  vi.setSystemTime(clock());
  await settle();
}

const summary = () => sent.map((r) => `${r.method} ${r.url.replace(TRAIN, '')}${r.method === 'GET' ? ` [${r.version ?? '0'}]` : ''}${r.body ? ` ${JSON.stringify(r.body)}` : ''}`);

/** Answers by path: each a list of replies used in turn, the last one repeating. */
function script(replies: Record<string, DopResult[]>) {
  answer = (request) => {
    const key = Object.keys(replies).find((path) => request.url.endsWith(path));
    const queue = key ? replies[key] : undefined;
    if (!queue) return ok();
    return queue.length > 1 ? queue.shift()! : queue[0];
  };
}

describe('DigitalOrderVelbStore polling', () => {
  let store: ReturnType<typeof setUp>['store'];
  beforeEach(() => ({ store } = setUp()));

  it('fetches at once, confirms each new version on its address, and polls 10 s after each attempt ended', async () => {
    script({ '/current': [ok(wireList('v1')), fail(304)], '/confirm-reception': [ok()] });
    running.set(true);
    await settle();
    expect(summary()).toEqual(['GET /digital-order-lists/LeadingTrainDriver/current [0]', 'POST /digital-order-lists/LeadingTrainDriver/v1/confirm-reception']);
    expect(store.orderList()?.version).toBe('v1');
    expect(auth).toEqual([ACCESS]);
    await advance(9_000);
    expect(sent.length).toBe(2);
    await advance(1_000);
    expect(summary().slice(2)).toEqual(['GET /digital-order-lists/LeadingTrainDriver/current [v1]']);
    expect(store.lastFetchDate()?.getTime()).toBe(T0 + 10_000);
    expect(store.orderList()?.version).toBe('v1');
  });

  it('waits 10 s from the end of a fetch, not from the clock tick before it ended', async () => {
    script({ '/current': [ok(wireList('v1')), fail(304)], '/confirm-reception': [ok()] });
    vi.setSystemTime(T0 + 600);
    running.set(true);
    await settle();
    await advance(10_000);
    expect(sent.length).toBe(2);
    await advance(1_000);
    expect(sent.length).toBe(3);
  });

  it('a mismatch on an acknowledgement: one alert, one fetch at once, a further mismatch only logged', async () => {
    script({ '/current': [ok(wireList('v1')), ok(wireList('v2'))], '/confirm-reception': [ok(), fail(500, 'VersionMismatch')], '/acknowledge': [fail(500, 'VersionMismatch')] });
    running.set(true);
    await settle();
    await expect(store.acknowledgeRoute('o1')).resolves.toBe(false);
    await settle();
    expect(infos).toEqual(['digitalOrderVelb.messages.orderListVersionNotMatched']);
    expect(summary().slice(2)).toEqual([
      'POST /digital-order-lists/LeadingTrainDriver/v1/digital-orders/o1/acknowledge',
      'GET /digital-order-lists/LeadingTrainDriver/current [v1]',
      'POST /digital-order-lists/LeadingTrainDriver/v2/confirm-reception',
    ]);
    expect(logger.entries.filter((e) => e.text === 'Error on confirmReception').length).toBe(1);
    await advance(5_000);
    expect(sent.length).toBe(5);
  });

  it('a lost lead stops the order; taking it back forces the lead and runs again', async () => {
    script({ '/current': [ok(wireList('v1')), fail(500, 'NotAllowed'), ok(wireList('v2'))], '/confirm-reception': [ok()], '/take-lead': [ok()] });
    running.set(true);
    await settle();
    await advance(10_000);
    expect(confirmations).toEqual(['again']);
    expect(summary()).toContain('POST /take-lead {"force":true}');
    expect(running()).toBe(true);
    expect(summary().at(-2)).toBe('GET /digital-order-lists/LeadingTrainDriver/current [0]');
  });

  it.each([
    ['the first fetch', false, true, ['digitalOrderVelb.messages.referencedResourceNotFound'], false],
    ['a scheduled fetch while a list is held', true, false, [], true],
    ['a manual fetch while a list is held', true, true, ['digitalOrderVelb.messages.referencedResourceNotFound'], true],
  ])('500 NotFound on %s', async (_name, listHeld, manual, shown, stillRunning) => {
    script({ '/current': listHeld ? [ok(wireList('v1')), fail(500, 'NotFound')] : [fail(500, 'NotFound')], '/confirm-reception': [ok()] });
    running.set(true);
    await settle();
    if (listHeld) {
      if (manual) store.reload();
      else await advance(10_000);
      await settle();
    }
    expect(infos).toEqual(shown);
    expect(running()).toBe(stillRunning);
  });

  it('an unreachable platform on a manual refresh says so; a reply that does not decode keeps the list', async () => {
    script({ '/current': [ok(wireList('v1')), fail(), ok('garbage')], '/confirm-reception': [ok()] });
    running.set(true);
    await settle();
    store.reload();
    await settle();
    expect(infos).toEqual(['digitalOrderVelb.messages.connectionError']);
    await advance(10_000);
    expect(store.orderList()?.version).toBe('v1');
    expect(logger.entries.some((e) => e.text === 'Failed to load VELB digital order list')).toBe(true);
  });

  it('a newer train supersedes a fetch under way: its request is aborted and its reply dropped', async () => {
    let release!: (result: DopResult) => void;
    answer = (request) => (request.url.includes('/4711/') ? new Promise((resolve) => (release = resolve)) : request.method === 'GET' ? ok(wireList('n1')) : ok());
    running.set(true);
    await settle();
    train.set(4712);
    await settle();
    expect(sent[0].signal?.aborted).toBe(true);
    release(ok(wireList('old')));
    await settle();
    expect(store.orderList()?.version).toBe('n1');
    expect(sent.filter((r) => r.url.includes('/4711/') && r.method === 'POST')).toEqual([]);
  });

  it('stopping drops everything held; the next run shows no list until its first fetch answers', async () => {
    script({ '/current': [ok(wireList('v1'))], '/confirm-reception': [ok()] });
    running.set(true);
    await settle();
    store.selectOrder(1);
    running.set(false);
    await settle();
    expect([store.orderList(), store.lastFetchDate(), store.selectedOrderIndex()]).toEqual([undefined, undefined, 0]);
    answer = () => new Promise(() => undefined);
    running.set(true);
    await settle();
    expect(store.orderList()).toBeUndefined();
    expect(summary().at(-1)).toBe('GET /digital-order-lists/LeadingTrainDriver/current [0]');
  });
});

describe('DigitalOrderVelbLeadService', () => {
  it.each<[string, DigitalOrderVelbUserRole, DopResult[], boolean, string[], boolean]>([
    ['takes the lead', 'LeadingTrainDriver', [ok()], true, ['POST /take-lead'], true],
    ['forces it after the question', 'LeadingTrainDriver', [fail(500, 'RoleAlreadyInUse'), ok()], true, ['POST /take-lead', 'POST /take-lead {"force":true}'], true],
    ['does not start when the question is declined', 'LeadingTrainDriver', [fail(500, 'RoleAlreadyInUse')], false, ['POST /take-lead'], false],
    ['does not start on another failure', 'LeadingTrainDriver', [fail(500, 'Unauthorized')], true, ['POST /take-lead'], false],
    ['starts an attendant without a request', 'Attendant', [], true, [], true],
  ])('start %s', async (_name, given, replies, confirm, requests, started) => {
    const { lead } = setUp();
    role.set(given);
    confirmAnswer = confirm;
    script({ '/take-lead': replies.length ? replies : [ok()], '/current': [new Promise<DopResult>(() => undefined) as unknown as DopResult] });
    answer = ((inner) => (request: Sent) => (request.method === 'GET' ? new Promise<DopResult>(() => undefined) : inner(request)))(answer);
    await lead.start();
    expect(summary().filter((line) => line.startsWith('POST'))).toEqual(requests);
    expect(running()).toBe(started);
    expect(lead.pending()).toBe(false);
  });

  it.each<[string, DigitalOrderVelbUserRole, DopResult, string[], string[]]>([
    ['resigns the lead, then stops', 'LeadingTrainDriver', ok(), ['POST /resign-lead'], []],
    ['stops locally when the platform is unreachable, after saying so', 'LeadingTrainDriver', fail(), ['POST /resign-lead'], ['digitalOrderVelb.messages.connectionError']],
    ['stops a non-leading driver without a request', 'NonLeadingTrainDriver', ok(), [], []],
  ])('stop %s', async (_name, given, resign, requests, shown) => {
    const { lead } = setUp();
    role.set(given);
    answer = (request) => (request.method === 'GET' ? new Promise<DopResult>(() => undefined) : resign);
    running.set(true);
    await settle();
    await lead.stop();
    expect(summary().filter((line) => line.startsWith('POST'))).toEqual(requests);
    expect(infos).toEqual(shown);
    expect(running()).toBe(false);
  });
});

describe('the steps of an order', () => {
  const STEPS = [
    { button: 'Confirm reception', step: 'acknowledgeRoute', path: '/acknowledge' },
    { button: 'Archive', step: 'markCompleted', path: '/mark-completed' },
    { button: 'Undo', step: 'markUncompleted', path: '/mark-uncompleted' },
  ] as const;

  it.each(STEPS)('$button: a second tap while the first is on its way sends nothing, and the answer is taken once', async ({ step, path }) => {
    const { store, lead } = setUp();
    let release!: (result: DopResult) => void;
    script({ '/current': [ok(wireList('v1'))], '/confirm-reception': [ok()] });
    const scripted = answer;
    answer = (request) => (request.url.endsWith(path) ? new Promise((resolve) => (release = resolve)) : scripted(request));
    running.set(true);
    await settle();

    const first = lead.step(step, 'o1');
    expect(lead.pending()).toBe(true);
    await expect(lead.step(step, 'o1')).resolves.toBe(false);
    release(ok(wireList('v2')));

    await expect(first).resolves.toBe(true);
    expect(summary().filter((line) => line.endsWith(path))).toEqual([`POST /digital-order-lists/LeadingTrainDriver/v1/digital-orders/o1${path}`]);
    expect([store.orderList()?.version, infos, lead.pending()]).toEqual(['v2', [], false]);
  });

  it.each(STEPS)('$button: a reply that does not decode shows the connection alert, is logged and keeps the list', async ({ step, path }) => {
    const { store, lead } = setUp();
    script({ '/current': [ok(wireList('v1'))], '/confirm-reception': [ok()], [path]: [ok('garbage')] });
    running.set(true);
    await settle();

    await expect(lead.step(step, 'o1')).resolves.toBe(false);

    expect(infos).toEqual(['digitalOrderVelb.messages.connectionError']);
    expect(logger.texts('error')).toContain('DigitalOrderVelbLeadService: Action failed: digitalOrderVelb.messages.connectionError');
    expect(store.orderList()?.version).toBe('v1');
  });

  it.each<DigitalOrderVelbUserRole>(['LeadingTrainDriver', 'Attendant'])('start without the platform’s address says so and starts nothing (%s)', async (given) => {
    const { lead } = setUp();
    role.set(given);
    platformUrl.set(undefined);

    await lead.start();

    expect([sent, infos, running()]).toEqual([[], ['digitalOrderVelb.messages.noPlatformAddress'], false]);
    expect(logger.texts('warn')).toEqual(['DigitalOrderVelbLeadService: The order platform has no address; not starting.']);
  });

  it('a second tap on start while the lead is being taken sends nothing', async () => {
    const { lead } = setUp();
    let release!: (result: DopResult) => void;
    answer = (request) => (request.method === 'GET' ? new Promise<DopResult>(() => undefined) : new Promise((resolve) => (release = resolve)));

    const first = lead.start();
    await settle();
    await lead.start();
    release(ok());
    await first;

    expect(summary().filter((line) => line.startsWith('POST'))).toEqual(['POST /take-lead']);
    expect(running()).toBe(true);
  });
});
