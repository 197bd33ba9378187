import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { FakeHost } from '../testing/fake-host';
import { FakeLocationHost } from '../testing/fake-location-host';
import { RecordingLogger, provideRecordingLogger } from '../testing/recording-logger';
import { GeolocationService } from './geolocation.service';
import type { Location } from './location';

const NOW = Date.UTC(2026, 5, 1, 8, 0, 0);

let host: FakeHost;
let native: FakeLocationHost;
let logger: RecordingLogger;

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  host = FakeHost.install();
  native = new FakeLocationHost(host);
  logger = new RecordingLogger();
  TestBed.configureTestingModule({ providers: [provideRecordingLogger(logger)] });
});
afterEach(() => {
  TestBed.resetTestingModule();
  host.uninstall();
  vi.useRealTimers();
});

const settle = () => vi.advanceTimersByTimeAsync(0);
const position = (i: number, fields: Partial<Location> = {}) => ({
  timestamp: Date.now(),
  latitude: 52 + i / 1000,
  longitude: 13,
  accuracy: 5,
  ...fields,
});

/** The service with its first ready check done, and what its listener saw. */
async function started(subscribers: string[] = []) {
  const service = TestBed.inject(GeolocationService);
  const seen: Location[] = [];
  service.addLocationUpdateListener(async (location) => void seen.push(location));
  for (const id of subscribers) service.subscribe(id);
  await settle();
  return { service, seen };
}

describe('GeolocationService: delivery', () => {
  it('drains more than one page once each, in order, and acknowledges all', async () => {
    const { seen } = await started(['ride']);
    for (let i = 0; i < 600; i++) native.push(position(i), { announce: false });
    await vi.advanceTimersByTimeAsync(1000);

    expect(seen.map((l) => l.latitude)).toEqual(Array.from({ length: 600 }, (_, i) => 52 + i / 1000));
    expect(native.buffer).toEqual([]);
    expect(host.callsOf('get_pending_locations').map((a) => a['afterSequence'])).toEqual([0, 0, 256, 512, 600]);
  });

  it('delivers a record again after its listener failed, and marks it processed only then', async () => {
    const { service, seen } = await started(['ride']);
    let failures = 1;
    service.addLocationUpdateListener(async (location) => {
      if (location.latitude === 52.002 && failures-- > 0) throw new Error('store full');
    });
    for (let i = 0; i < 4; i++) native.push(position(i), { announce: false });
    host.emit('geolocation://location', null);
    await settle();
    const afterFailure = seen.map((l) => l.latitude);
    await vi.advanceTimersByTimeAsync(1000);

    expect(afterFailure).toEqual([52, 52.001, 52.002]);
    expect(seen.map((l) => l.latitude)).toEqual([52, 52.001, 52.002, 52.002, 52.003]);
    expect(logger.texts('error')).toEqual([
      'BaseGeolocationService: Location update listener failed.',
      'DesktopGeolocationService: Drain location buffer failed.',
    ]);
    expect(native.buffer).toEqual([]);
  });

  it.each([
    { failing: 2, acknowledgedAtOnce: true, calls: 3 },
    { failing: 3, acknowledgedAtOnce: false, calls: 4 },
  ])('acknowledges in up to three attempts ($failing failing)', async ({ failing, acknowledgedAtOnce, calls }) => {
    const { seen } = await started(['ride']);
    let left = failing;
    native.fail('acknowledge_locations', 'busy', () => left-- > 0);
    native.push(position(0));
    await settle();
    const buffered = native.buffer.length;
    await vi.advanceTimersByTimeAsync(1000);

    expect({ buffered, delivered: seen.length, left: native.buffer.length }).toEqual({
      buffered: acknowledgedAtOnce ? 0 : 1,
      delivered: 1,
      left: 0,
    });
    expect(host.callsOf('acknowledge_locations')).toHaveLength(calls);
  });

  it.each([
    { what: 'exactly 1,000 ms ahead', fields: { timestamp: NOW + 1000 }, delivered: true },
    { what: '1,001 ms ahead', fields: { timestamp: NOW + 1001 }, delivered: false },
    { what: 'an old one', fields: { timestamp: NOW - 60_000 }, delivered: true },
    { what: 'no latitude', fields: { latitude: null }, delivered: false },
    { what: 'no longitude', fields: { longitude: null }, delivered: false },
    { what: 'no accuracy', fields: { accuracy: null }, delivered: true },
  ])('a position with $what: delivered $delivered, acknowledged in any case', async ({ fields, delivered }) => {
    const { service, seen } = await started(['ride']);
    native.push({ ...position(0), ...fields } as never);
    await settle();

    expect([seen.length, service.receivedLocationCount(), native.buffer.length]).toEqual(delivered ? [1, 1, 0] : [0, 0, 0]);
  });

  it('keeps a position current up to 5,000 ms by the clock', async () => {
    const { service } = await started(['ride']);
    vi.setSystemTime(NOW + 1000);
    native.push(position(0, { timestamp: NOW + 1000 - 500 }));
    await settle();
    const ages: [number, boolean][] = [];
    for (const age of [4000, 5000, 5001]) {
      vi.setSystemTime(NOW + 500 + age - 1000);
      await vi.advanceTimersByTimeAsync(1000);
      ages.push([Date.now() - (NOW + 500), service.currentGeolocation() !== null]);
    }
    expect(ages).toEqual([
      [4000, true],
      [5000, true],
      [5001, false],
    ]);
  });

  it('delivers what was buffered before a stop', async () => {
    const { service, seen } = await started(['ride']);
    native.push(position(0), { announce: false });
    native.push(position(1), { announce: false });
    service.unsubscribe('ride');
    await settle();

    expect(seen).toHaveLength(2);
    const commands = native.commands();
    expect(commands.slice(commands.indexOf('stop_location_stream'))).toEqual([
      'stop_location_stream',
      'get_pending_locations',
      'acknowledge_locations',
      'acknowledge_locations',
      'get_pending_locations',
    ]);
  });
});

describe('GeolocationService: lifecycle', () => {
  it.each([
    { page: 'that records', subscribers: ['ride'], seen: [52.001, 52.002, 52.003], running: true, stops: 0 },
    { page: 'that records nothing', subscribers: [], seen: [], running: false, stops: 1 },
  ])('a stream an earlier page left running: a page $page takes it up or stops it', async ({ subscribers, seen: expected, running, stops }) => {
    // The earlier page had the first position acknowledged when it went.
    native.running = true;
    for (let i = 0; i < 4; i++) native.push(position(i), { announce: false });
    native.buffer = native.buffer.slice(1);
    const { service, seen } = await started(subscribers);
    await service.stopUnclaimedStream();
    await settle();

    expect(seen.map((l) => l.latitude)).toEqual(expected);
    expect([native.running, host.callsOf('stop_location_stream').length]).toEqual([running, stops]);
    // Stopped unclaimed, what it buffered waits for the next start, which empties it.
    expect(native.buffer.map((record) => record.sequence)).toEqual(running ? [] : [2, 3, 4]);
  });

  it.each([
    { access: 'allowed', subscribed: true, state: 'allowed', lifecycle: 'running', commands: ['check_location_access', 'check_location_access', 'start_location_stream', 'get_pending_locations'] },
    { access: 'allowed', subscribed: false, state: 'allowed', lifecycle: 'stopped', commands: ['check_location_access'] },
    { access: 'prompt-required', subscribed: true, state: 'notDetermined', lifecycle: 'stopped', commands: ['check_location_access'] },
    { access: 'denied-by-user', subscribed: true, state: 'denied', lifecycle: 'stopped', commands: ['check_location_access'] },
    { access: 'unknown', subscribed: true, state: 'denied', lifecycle: 'stopped', commands: ['check_location_access'] },
    { access: 'not-declared', subscribed: true, state: 'denied', lifecycle: 'stopped', commands: ['check_location_access'] },
  ])('access $access, subscribed $subscribed: $lifecycle', async ({ access, subscribed, state, lifecycle, commands }) => {
    native.access = access;
    const { service } = await started(subscribed ? ['ride'] : []);

    expect([service.geolocationPermissionState(), service.geolocationLifecycleState()]).toEqual([state, lifecycle]);
    expect(native.commands()).toEqual(commands);
  });

  it('halted for a wipe, stops the stream and neither delivers nor starts again for a subscriber', async () => {
    const { service, seen } = await started(['ride']);

    await service.haltUntilReload();
    native.push(position(0));
    service.subscribe('map');
    window.dispatchEvent(new Event('focus'));
    await settle();

    expect([service.geolocationLifecycleState(), native.running, seen]).toEqual(['stopped', false, []]);
    expect(native.commands().filter((command) => command === 'start_location_stream')).toHaveLength(1);
  });

  it('halted for a wipe, also stops a stream an earlier page left running', async () => {
    native.running = true;
    const { service } = await started();
    await service.haltUntilReload();

    expect(native.running).toBe(false);
  });

  it('stops when access is lost, and a failing query means denied', async () => {
    const { service } = await started(['ride']);
    native.fail('check_location_access', 'no service');
    window.dispatchEvent(new Event('focus'));
    await settle();

    expect([service.geolocationPermissionState(), service.geolocationLifecycleState(), native.running]).toEqual(['denied', 'stopped', false]);
    expect(logger.texts('error')).toContain('DesktopGeolocationService: Geolocation ready check failed.');
  });

  it('retries a failed start after 1 s and 2 s, then only when the window regains focus', async () => {
    native.fail('start_location_stream', 'Location access is not allowed');
    const { service } = await started(['ride']);
    const starts = () => host.callsOf('start_location_stream').length;
    const counts = [starts()];
    for (const step of [999, 1, 1999, 1, 60_000]) {
      await vi.advanceTimersByTimeAsync(step);
      counts.push(starts());
    }
    window.dispatchEvent(new Event('focus'));
    await settle();
    counts.push(starts());
    await vi.advanceTimersByTimeAsync(1000);
    counts.push(starts());

    expect(counts).toEqual([1, 1, 2, 2, 3, 3, 4, 5]);
    expect(service.geolocationLifecycleState()).toBe('stopped');
    expect(logger.texts('error').filter((t) => t.endsWith('Start geolocation failed.'))).toHaveLength(5);
  });

  it('skips a second access query while one runs and coalesces ready checks', async () => {
    let answer!: (word: string) => void;
    host.reply('check_location_access', () => new Promise<string>((resolve) => (answer = resolve)));
    const service = TestBed.inject(GeolocationService);
    await settle();
    window.dispatchEvent(new Event('focus'));
    window.dispatchEvent(new Event('focus'));
    await settle();
    const whileRunning = host.callsOf('check_location_access').length;
    answer('prompt-required');
    await settle();
    answer('allowed');
    await settle();

    expect([whileRunning, host.callsOf('check_location_access').length, service.geolocationPermissionState()]).toEqual([1, 2, 'allowed']);
  });
});

describe('GeolocationService: access and single positions', () => {
  it('asks for access when not determined, and opens the settings once denied', async () => {
    native.access = 'prompt-required';
    native.grant = 'denied-by-user';
    const { service } = await started();
    await service.requestGeolocationPermission();
    const afterRequest = service.geolocationPermissionState();
    await service.requestGeolocationPermission();

    expect(afterRequest).toBe('denied');
    expect(native.commands()).toEqual(['check_location_access', 'request_location_access', 'open_location_settings']);
  });

  it('rejects when the host call fails', async () => {
    native.access = 'prompt-required';
    native.fail('request_location_access', 'main loop gone');
    const { service } = await started();

    await expect(service.requestGeolocationPermission()).rejects.toBe('main loop gone');
    expect(service.geolocationPermissionState()).toBe('denied');
  });

  it('waits for a position that arrives, streaming only meanwhile', async () => {
    const { service } = await started();
    const answer = service.getCurrentGeolocation();
    await settle();
    const running = native.running;
    await vi.advanceTimersByTimeAsync(1200);
    native.push(position(7));
    await vi.advanceTimersByTimeAsync(500);

    expect((await answer)?.latitude).toBe(52.007);
    await settle();
    expect([running, native.running]).toEqual([true, false]);
  });

  it('without cached positions waits for a newer one and gives null after 5 s', async () => {
    const { service } = await started(['ride']);
    native.push(position(0));
    await settle();
    const cached = await service.getCurrentGeolocation();
    const fresh = service.getCurrentGeolocation({ acceptCachedLocation: false });
    await vi.advanceTimersByTimeAsync(4999);
    let settled = false;
    void fresh.then(() => (settled = true));
    await settle();
    const early = settled;
    await vi.advanceTimersByTimeAsync(1);

    expect([cached?.latitude, early, await fresh]).toEqual([52, false, null]);
  });
});
