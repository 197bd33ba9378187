import { TestBed } from '@angular/core/testing';
import { TranslocoService } from '@jsverse/transloco';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { FakeHost } from '../../testing/fake-host';
import { FakeKeyValueStore, UNREADABLE_SECRET, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { LoggerService } from '../logging/logger.service';
import { DeviceService } from './device.service';
import { DeviceStore } from './device.store';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

let host: FakeHost;
beforeEach(() => {
  host = FakeHost.install();
  localStorage.clear();
});
afterEach(() => {
  host.uninstall();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

async function deviceStore(kv = new FakeKeyValueStore()) {
  const logger = { debug: vi.fn(), info: vi.fn(), warn: vi.fn(), error: vi.fn(), setRemoteDeviceId: vi.fn() };
  TestBed.configureTestingModule({
    providers: [provideFakeKeyValueStore(kv), provideTextsAsKeys(), { provide: LoggerService, useValue: logger }],
  });
  const store = TestBed.inject(DeviceStore);
  await vi.waitFor(() => expect(store.deviceIdCode()).toBeDefined());
  return { store, kv, logger, texts: TestBed.inject(TranslocoService) };
}

describe('DeviceStore device identifier', () => {
  it('creates the identifier on a fresh profile, stores it and reads it back on the next start', async () => {
    const kv = new FakeKeyValueStore();
    const first = await deviceStore(kv);
    const id = first.store.deviceIdCode()!;
    expect(id).toMatch(UUID_V4);
    expect(kv.entries.get('deviceId')).toBe(id);
    expect(first.logger.info).toHaveBeenCalledWith('DeviceStore', `Persists DeviceIdCode=${id}`, null);
    expect(first.logger.setRemoteDeviceId).toHaveBeenCalledWith(id);

    TestBed.resetTestingModule();
    localStorage.clear();
    const second = await deviceStore(kv);

    expect(second.store.deviceIdCode()).toBe(id);
    expect(second.logger.info).not.toHaveBeenCalled();
  });

  it('copies the local identifier again after the key-value store was wiped', async () => {
    const kv = new FakeKeyValueStore();
    const id = (await deviceStore(kv)).store.deviceIdCode();
    TestBed.resetTestingModule();
    kv.entries.clear();

    expect((await deviceStore(kv)).store.deviceIdCode()).toBe(id);
  });

  it('starts with the id and still runs when the identifier cannot be stored', async () => {
    const kv = new FakeKeyValueStore();
    kv.failingKeys.set('deviceId', new Error('quota'));
    const { store, logger } = await deviceStore(kv);

    expect([store.deviceIdCode(), store.initialized()]).toEqual([expect.stringMatching(UUID_V4), true]);
    expect(logger.error).toHaveBeenCalledWith('DeviceStore', 'Could not save DeviceIdCode', expect.any(Error));
  });
});

describe('DeviceStore registration', () => {
  const registration = { syncSecret: 'sync-4711', registrationPassword: 'reg-0815', serverUrl: 'tamor-sync.test' };

  it.each([
    { name: 'as this client stores it', stored: { ...registration, id: 41, migratedToLink5Device: true }, read: { ...registration, id: 41, migratedToLink5Device: true } },
    { name: 'with a text device id', stored: { ...registration, id: 'D-7', migratedToLink5Device: true }, read: { ...registration, id: 'D-7', migratedToLink5Device: true } },
    { name: 'with an empty device id', stored: { ...registration, id: '' }, read: { ...registration, id: '' } },
    { name: 'with a null device id', stored: { ...registration, id: null, migratedToLink5Device: true }, read: { ...registration, migratedToLink5Device: true } },
    { name: 'with a null migration flag', stored: { ...registration, id: 41, migratedToLink5Device: null }, read: { ...registration, id: 41 } },
    { name: 'with a null address', stored: { ...registration, serverUrl: null, id: 41 }, read: { ...registration, serverUrl: undefined, id: 41 } },
    { name: 'without id, flag or address', stored: { syncSecret: 'sync-4711' }, read: { syncSecret: 'sync-4711' } },
  ])('reads a stored registration $name, null as not set', async ({ stored, read }) => {
    const { store, logger } = await deviceStore(new FakeKeyValueStore({ preRegisteredSyncDevice: stored }));
    await vi.waitFor(() => expect(store.initialized()).toBe(true));

    expect(store.preRegisteredSyncDevice()).toEqual(read);
    for (const member of ['id', 'migratedToLink5Device', 'serverUrl'] as const) expect(store.preRegisteredSyncDevice()?.[member]).not.toBeNull();
    expect(logger.warn).not.toHaveBeenCalled();
  });

  it.each([
    { name: 'a text', stored: 'tamor-sync.test' },
    { name: 'a number as address', stored: { ...registration, serverUrl: 443 } },
    { name: 'a list', stored: [registration] },
    { name: 'a text as migration flag', stored: { ...registration, migratedToLink5Device: 'yes' } },
  ])('counts a stored registration that is $name as none, logged', async ({ stored }) => {
    const { store, logger } = await deviceStore(new FakeKeyValueStore({ preRegisteredSyncDevice: stored }));
    await vi.waitFor(() => expect(store.initialized()).toBe(true));

    expect([store.preRegisteredSyncDevice(), store.error()]).toEqual([undefined, null]);
    expect(logger.warn).toHaveBeenCalledWith('DeviceStore', expect.stringContaining('stored registration'), null);
  });

  it('stores the registration with its secrets protected and reads it back on the next start', async () => {
    const kv = new FakeKeyValueStore();
    await (await deviceStore(kv)).store.setPreRegisteredDevice(registration);
    TestBed.resetTestingModule();

    expect(JSON.stringify(kv.entries.get('preRegisteredSyncDevice'))).not.toMatch(/sync-4711|reg-0815/);
    expect((await deviceStore(kv)).store.preRegisteredSyncDevice()).toEqual(registration);
  });

  it('fails the save with its own text and keeps the previous registration', async () => {
    const kv = new FakeKeyValueStore();
    const { store } = await deviceStore(kv);
    kv.failingKeys.set('preRegisteredSyncDevice', new Error('quota'));

    await expect(store.setPreRegisteredDevice(registration)).rejects.toThrow('Could not save preRegisteredSyncDevice.');
    expect([store.preRegisteredSyncDevice(), store.error()]).toEqual([undefined, 'Could not save preRegisteredSyncDevice.']);
  });
});

describe('DeviceStore failed start', () => {
  it.each([
    { fault: "the registration's secret cannot be decrypted", stored: { preRegisteredSyncDevice: { serverUrl: 'tamor-sync.test', syncSecret: UNREADABLE_SECRET } } },
    { fault: 'the registration cannot be read', failing: 'preRegisteredSyncDevice' },
    { fault: 'the device identifier cannot be read', failing: 'deviceId' },
  ])('ends the first load when $fault: error, initialized, device language, no battery reads', async ({ stored, failing }) => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('de-DE');
    const kv = new FakeKeyValueStore({ deviceId: 'dev-1', ...stored });
    if (failing) kv.failingReads.set(failing, new Error('IndexedDB closed'));
    const logger = { debug: vi.fn(), info: vi.fn(), warn: vi.fn(), error: vi.fn(), setRemoteDeviceId: vi.fn() };
    TestBed.configureTestingModule({
      providers: [provideFakeKeyValueStore(kv), provideTextsAsKeys(), { provide: LoggerService, useValue: logger }],
    });
    const store = TestBed.inject(DeviceStore);

    await vi.waitFor(() => expect(store.initialized()).toBe(true));
    expect([store.error(), store.deviceIdCode(), store.preRegisteredSyncDevice()]).toEqual(['Could not init device store', undefined, undefined]);
    expect(logger.error).toHaveBeenCalledWith('DeviceStore', 'Could not init store', expect.anything());
    expect(TestBed.inject(TranslocoService).getActiveLang()).toBe('de');
    expect(host.calls.filter((call) => call.command.includes('battery'))).toEqual([]);
  });
});

describe('DeviceStore language', () => {
  it.each([
    { tag: 'de', info: { languageCode: 'de', languageTag: 'de-DE' }, active: 'de' },
    { tag: 'de-CH', info: { languageCode: 'de', languageTag: 'de-CH' }, active: 'de' },
    { tag: 'fr-FR', info: { languageCode: 'fr', languageTag: 'fr-FR' }, active: 'en' },
  ])('webview language $tag', async ({ tag, info, active }) => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue(tag);
    const { store, texts } = await deviceStore();

    expect([store.languageInfo(), texts.getActiveLang()]).toEqual([info, active]);
  });
});

describe('DeviceStore device type', () => {
  it('is a netbook on this host', async () => {
    const { store } = await deviceStore();

    expect(store.getLink4CompatibleDeviceType()).toBe('netbook');
  });
});

describe('DeviceStore battery', () => {
  it.each([
    { reply: { level: 100 }, battery: { batteryLevel: 1 } },
    { reply: { level: 42, isCharging: false }, battery: { batteryLevel: 0.42, isCharging: false } },
    { reply: { level: -1 }, battery: undefined },
    { reply: { level: 101 }, battery: undefined },
    { reply: { isCharging: true }, battery: undefined },
    { reply: 'no battery', battery: undefined },
  ])('host answer $reply gives $battery', async ({ reply, battery }) => {
    host.reply('plugin:device-info|get_battery_info', () => {
      if (typeof reply === 'string') throw reply;
      return reply;
    });
    const { store } = await deviceStore();

    await store.updateBatteryInfo();

    expect(store.batteryInfo()).toEqual(battery);
  });

  it.each([
    { answer: { batteryLevel: 1.5 }, battery: undefined },
    { answer: { batteryLevel: Number.NaN }, battery: undefined },
    { answer: {}, battery: undefined },
    { answer: { batteryLevel: 0, isCharging: true }, battery: { batteryLevel: 0, isCharging: true } },
  ])('device answer $answer gives $battery', async ({ answer, battery }) => {
    vi.spyOn(DeviceService.prototype, 'getBatteryInfo').mockResolvedValue(answer as { batteryLevel: number });
    const { store } = await deviceStore();

    await store.updateBatteryInfo();

    expect(store.batteryInfo()).toEqual(battery);
  });

  it('settles a read asked for after the end at once, without waiting for the source', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    const { store } = await deviceStore();
    await vi.advanceTimersByTimeAsync(0);
    const before = store.batteryInfo();
    vi.spyOn(DeviceService.prototype, 'getBatteryInfo').mockReturnValue(new Promise(() => undefined));
    TestBed.resetTestingModule();

    let settled = false;
    void store.updateBatteryInfo().then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(0);

    expect([settled, store.batteryInfo()]).toEqual([true, before]);
  });

  it('counts a source that does not answer within five seconds as unknown; a later read fills it', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    const answers: ((value: { batteryLevel: number }) => void)[] = [];
    vi.spyOn(DeviceService.prototype, 'getBatteryInfo').mockImplementation(() => new Promise((resolve) => answers.push(resolve)));
    const { store } = await deviceStore();

    await vi.advanceTimersByTimeAsync(5_000);
    expect(store.batteryInfo()).toBeUndefined();
    answers[0]({ batteryLevel: 0.9 });
    await vi.advanceTimersByTimeAsync(0);
    expect(store.batteryInfo()).toBeUndefined();

    const read = store.updateBatteryInfo();
    answers.at(-1)!({ batteryLevel: 0.5 });
    await read;
    expect(store.batteryInfo()).toEqual({ batteryLevel: 0.5 });
  });

  it('reads once at start, every minute in the foreground, never in the background, and at once on return', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    let visibility: DocumentVisibilityState = 'visible';
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
    const { store } = await deviceStore();
    const reads = () => host.callsOf('plugin:device-info|get_battery_info').length;
    await vi.advanceTimersByTimeAsync(0);
    const counts = [reads()];

    await vi.advanceTimersByTimeAsync(60_000);
    counts.push(reads());
    visibility = 'hidden';
    document.dispatchEvent(new Event('visibilitychange'));
    await vi.advanceTimersByTimeAsync(180_000);
    counts.push(reads());
    visibility = 'visible';
    document.dispatchEvent(new Event('visibilitychange'));
    await vi.advanceTimersByTimeAsync(0);
    counts.push(reads());
    TestBed.resetTestingModule();
    await vi.advanceTimersByTimeAsync(180_000);
    counts.push(reads());

    expect(counts).toEqual([1, 2, 2, 3, 3]);
    expect(store.batteryInfo()).toEqual({ batteryLevel: 1, isCharging: true });
  });
});
