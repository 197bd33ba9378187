import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { FakeHttpReply } from '../../testing/fake-http';
import { FakeHost } from '../../testing/fake-host';
import { FakeKeyValueStore, UNREADABLE_SECRET, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { DeviceStore } from '../device/device.store';
import type { User } from '../user/user';
import { UserStore } from '../user/user.store';
import { ConfigurationStore, DEFAULT_UI_CONFIGURATION } from './configuration.store';

const ann: User = { id: 7, syncDevice: { syncSecret: 's-ann', serverUrl: 'tamor-sync.test' } };
const bob: User = { id: 8, syncDevice: { syncSecret: 's-bob', serverUrl: 'tamor-sync.test' } };

let host: FakeHost;
beforeEach(() => (host = FakeHost.install()));
afterEach(() => host.uninstall());

async function configurationStore(stored: Record<string, unknown> = {}) {
  const kv = new FakeKeyValueStore({ deviceId: 'dev-1', ...stored });
  TestBed.configureTestingModule({ providers: [provideFakeKeyValueStore(kv), provideTextsAsKeys()] });
  const users = TestBed.inject(UserStore);
  const devices = TestBed.inject(DeviceStore);
  const store = TestBed.inject(ConfigurationStore);
  await vi.waitFor(() => expect(users.initialized() && devices.initialized()).toBe(true));
  const signIn = async (user: User | null) => {
    await users.setUser(user);
    if (user) await users.setCustomerProfile({ customerId: 3 });
    TestBed.tick();
    await vi.waitFor(() => expect(store.loaded()).toBe(true));
  };
  return { store, kv, signIn };
}

describe('ConfigurationStore user-interface settings', () => {
  it('gives a new user the default split sizes and no full-screen choice', async () => {
    const { store, signIn } = await configurationStore();
    await signIn(ann);

    expect([store.firstSplitAreaSize(), store.secondSplitAreaSize(), store.verticalFirstSplitAreaSize(), store.verticalSecondSplitAreaSize(), store.isFullscreen()]).toEqual([50, 50, 36, 36, undefined]);
  });

  it('stores a partial size change as the complete record', async () => {
    const { store, kv, signIn } = await configurationStore();
    await signIn(ann);
    await store.setFullScreen(false);

    await store.setSplitAreaSize({ firstSplitAreaSize: 62.5 });

    expect(kv.entries.get('7_3_ui_configuration')).toEqual({
      firstSplitAreaSize: 62.5,
      secondSplitAreaSize: 50,
      verticalFirstSplitAreaSize: 36,
      verticalSecondSplitAreaSize: 36,
      fullscreen: false,
    });
  });

  it('replaces every signal with the stored values of the user who becomes current, or the defaults', async () => {
    const access = [{ companyCode: 'VLB', default: false }];
    const { store, signIn } = await configurationStore({
      '7_3_client_configuration': { passwordChangeRequired: true, velbDigitalOrder: { url: 'https://velb.test', mode: 'test', accessData: access } },
      '7_3_ui_configuration': { firstSplitAreaSize: 70, secondSplitAreaSize: 40, verticalFirstSplitAreaSize: 20, verticalSecondSplitAreaSize: 30, fullscreen: false },
    });
    const shown = () => [
      store.passwordChangeRequired(),
      store.velbDigitalOrderUrl(),
      store.velbDigitalOrderMode(),
      store.velbDigitalorderAccessData(),
      store.firstSplitAreaSize(),
      store.secondSplitAreaSize(),
      store.verticalFirstSplitAreaSize(),
      store.verticalSecondSplitAreaSize(),
      store.isFullscreen(),
    ];
    const seen = [];

    await signIn(ann);
    seen.push(shown());
    await signIn(bob);
    seen.push(shown());

    expect(seen).toEqual([
      [true, 'https://velb.test', 'test', access, 70, 40, 20, 30, false],
      [false, undefined, undefined, undefined, 50, 50, 36, 36, undefined],
    ]);
  });

  it('keeps the full-screen choice per user and follows the user on a switch', async () => {
    const { store, signIn } = await configurationStore();
    await signIn(ann);
    await store.setFullScreen(false);
    const seen = [store.isFullscreen()];

    await signIn(bob);
    seen.push(store.isFullscreen());
    await signIn(ann);
    seen.push(store.isFullscreen());

    expect(seen).toEqual([false, undefined, false]);
  });

  const annSizes = { firstSplitAreaSize: 70, secondSplitAreaSize: 30, verticalFirstSplitAreaSize: 20, verticalSecondSplitAreaSize: 80, fullscreen: false };
  const bobSizes = { firstSplitAreaSize: 40, secondSplitAreaSize: 60, verticalFirstSplitAreaSize: 36, verticalSecondSplitAreaSize: 64, fullscreen: true };
  it.each([
    { bob: 'stored settings', stored: { '8_3_ui_configuration': bobSizes }, expected: { ...bobSizes, firstSplitAreaSize: 55 } },
    { bob: 'no settings yet', stored: {}, expected: { firstSplitAreaSize: 55, secondSplitAreaSize: 50, verticalFirstSplitAreaSize: 36, verticalSecondSplitAreaSize: 36 } },
  ])("applies a change made before the next user's settings are on show to that user's record ($bob)", async ({ stored, expected }) => {
    const { store, kv, signIn } = await configurationStore({ '7_3_ui_configuration': annSizes, ...stored });
    await signIn(ann);
    const users = TestBed.inject(UserStore);
    await users.setUser(bob);
    await users.setCustomerProfile({ customerId: 3 });

    await store.setSplitAreaSize({ firstSplitAreaSize: 55 });
    TestBed.tick();
    await vi.waitFor(() => expect(store.loaded()).toBe(true));

    expect([kv.entries.get('8_3_ui_configuration'), kv.entries.get('7_3_ui_configuration')]).toEqual([expected, annSizes]);
    expect(store.uiConfiguration()).toEqual(expected);
  });

  it.each([
    { name: 'a text', stored: 'wide' },
    { name: 'sizes that are texts', stored: { ...annSizes, firstSplitAreaSize: '70' } },
    { name: 'a list', stored: [70, 30] },
  ])('takes the defaults for stored settings that are $name, and a change writes a whole record', async ({ stored }) => {
    const { store, kv, signIn } = await configurationStore({ '7_3_ui_configuration': stored });
    await signIn(ann);
    await vi.waitFor(() => expect(store.loaded()).toBe(true));
    const shown = store.uiConfiguration();

    await store.setSplitAreaSize({ firstSplitAreaSize: 55 });

    expect(shown).toEqual(DEFAULT_UI_CONFIGURATION);
    expect(kv.entries.get('7_3_ui_configuration')).toEqual({ ...DEFAULT_UI_CONFIGURATION, firstSplitAreaSize: 55 });
  });

  it('stores nothing without a current profile', async () => {
    const { store, kv } = await configurationStore();

    await store.setFullScreen(false);

    expect([store.isFullscreen(), [...kv.entries.keys()].filter((k) => k.includes('ui_configuration'))]).toEqual([undefined, []]);
  });
});

describe('ConfigurationStore first load', () => {
  it.each(['7_3_client_configuration', '7_3_ui_configuration'])('shows the error and the defaults when %s cannot be read', async (key) => {
    const kv = new FakeKeyValueStore({ deviceId: 'dev-1', currentUser: ann, customerProfile: { customerId: 3 } });
    kv.failingReads.set(key, new Error('IndexedDB closed'));
    TestBed.configureTestingModule({ providers: [provideFakeKeyValueStore(kv), provideTextsAsKeys()] });
    const store = TestBed.inject(ConfigurationStore);

    await vi.waitFor(() => expect(store.error()).toBe('Could not initialize ConfigurationStore.'));
    expect([store.initialized(), store.passwordChangeRequired(), store.firstSplitAreaSize()]).toEqual([true, false, 50]);
  });
});

describe('ConfigurationStore client configuration', () => {
  const config = { passwordChangeRequired: true, qxbDigitalOrder: { url: 'https://qxb.test', mode: 'demo' }, extra: 1 };

  it('fetches, stores and shows the configuration', async () => {
    host.http.reply({ body: { success: true, result: config } });
    const { store, kv, signIn } = await configurationStore();
    await signIn(ann);

    await store.syncConfiguration();

    expect([store.passwordChangeRequired(), store.qxbDigitalOrderUrl(), store.qxbDigitalOrderModeIsDemo()]).toEqual([true, 'https://qxb.test', true]);
    expect(kv.entries.get('7_3_client_configuration')).toEqual(config);
    const sent = new URLSearchParams(host.http.requests[0].text);
    expect([host.http.requests[0].url, sent.get('syncSecret'), sent.get('syncDeviceIdCode'), JSON.parse(sent.get('additionalDeviceInformation')!)]).toEqual([
      'https://tamor-sync.test/capsules/syncmanager/backend/tamorlinkclient/getConfig',
      's-ann',
      'dev-1',
      { link5Version: '1.1.2' },
    ]);
  });

  it('keeps the previous configuration when the server refuses', async () => {
    host.http.reply({ body: { success: false, backendError: 'no' } });
    const { store, kv, signIn } = await configurationStore({ '7_3_client_configuration': config });
    await signIn(ann);

    await store.syncConfiguration();

    expect([store.passwordChangeRequired(), store.error(), kv.entries.get('7_3_client_configuration')]).toEqual([true, 'Error synchronizing configuration', config]);
  });

  it.each([
    { result: 'ab' },
    { result: null },
    { result: ['a'] },
    { result: 7 },
    {},
  ])('keeps the previous configuration and reports a failed fetch for a success with $result', async (reply) => {
    host.http.reply({ body: { success: true, ...reply } });
    const { store, kv, signIn } = await configurationStore({ '7_3_client_configuration': config });
    await signIn(ann);

    await store.syncConfiguration();

    expect([store.passwordChangeRequired(), store.error(), kv.entries.get('7_3_client_configuration')]).toEqual([true, 'Error synchronizing configuration', config]);
  });

  it('stores a reply that arrives after a user switch for the former user and does not show it', async () => {
    let answer: (reply: FakeHttpReply) => void = () => {};
    host.http.reply(() => new Promise((resolve) => (answer = resolve)));
    const { store, kv, signIn } = await configurationStore();
    await signIn(ann);

    const sync = store.syncConfiguration();
    await vi.waitFor(() => expect(host.http.requests.length).toBe(1));
    await signIn(bob);
    answer({ body: { success: true, result: config } });
    await sync;

    expect([store.passwordChangeRequired(), kv.entries.get('7_3_client_configuration'), kv.entries.has('8_3_client_configuration')]).toEqual([false, config, false]);
  });

  it('tracks a running synchronisation', async () => {
    const { store } = await configurationStore();

    store.setSyncRunning(true);

    expect(store.syncRunning()).toBe(true);
  });
});

describe('ConfigurationStore VLB access data at rest', () => {
  const entries = [
    { companyCode: 'NBE', companyName: 'Nordbahn', createdAt: '2026-01-05T08:00:00Z', userId: 'u-1', signature: 'sig-nbe-4711', default: true },
    { companyCode: 'HVB', companyName: 'Hafen', createdAt: '2026-02-11T08:00:00Z', userId: 'u-1', signature: 'sig-hvb-0815', default: false },
    { companyCode: 'OLD', userId: 'u-1' },
  ];
  const config = { velbDigitalOrder: { url: 'https://dop.test', mode: 'demo', accessData: entries }, extra: 1 };
  const onDisk = (kv: FakeKeyValueStore) =>
    JSON.stringify(kv.entries.get('7_3_client_configuration'), (_, value) => (value instanceof ArrayBuffer || value instanceof Uint8Array ? [...new Uint8Array(value)] : value));
  const reloaded = async (kv: FakeKeyValueStore) => {
    TestBed.resetTestingModule();
    const again = await configurationStore(Object.fromEntries(kv.entries));
    await again.signIn(ann);
    return again.store;
  };

  it('stores the signatures protected and shows them in clear, also after a restart', async () => {
    host.http.reply({ body: { success: true, result: config } });
    const { store, kv, signIn } = await configurationStore();
    await signIn(ann);

    await store.syncConfiguration();

    expect(onDisk(kv)).not.toMatch(/sig-nbe-4711|sig-hvb-0815/);
    expect(onDisk(kv)).toContain('"companyCode":"NBE"');
    expect(store.velbDigitalorderAccessData()).toEqual(entries);
    expect((await reloaded(kv)).velbDigitalorderAccessData()).toEqual(entries);
  });

  it.each([
    { record: 'writable', failingWrite: false, clearOnDisk: false },
    { record: 'whose write-back fails', failingWrite: true, clearOnDisk: true },
  ])('loads a record an earlier version stored in clear and protects it ($record)', async ({ failingWrite, clearOnDisk }) => {
    const { store, kv, signIn } = await configurationStore({ '7_3_client_configuration': config });
    if (failingWrite) kv.failingKeys.set('7_3_client_configuration', new Error('disk full'));
    await signIn(ann);

    expect([store.velbDigitalorderAccessData(), store.velbDigitalOrderUrl(), store.error()]).toEqual([entries, 'https://dop.test', null]);
    expect(/sig-nbe-4711/.test(onDisk(kv))).toBe(clearOnDisk);
    kv.failingKeys.clear();
    expect((await reloaded(kv)).velbDigitalorderAccessData()).toEqual(entries);
  });

  it('shows the error and no access data when a stored signature cannot be decrypted', async () => {
    const unreadable = { velbDigitalOrder: { url: 'https://dop.test', accessData: [{ ...entries[0], signature: UNREADABLE_SECRET }] } };
    const { store } = await configurationStore({ '7_3_client_configuration': unreadable, currentUser: ann, customerProfile: { customerId: 3 } });

    await vi.waitFor(() => expect(store.error()).toBe('Could not initialize ConfigurationStore.'));
    expect([store.initialized(), store.velbDigitalorderAccessData()]).toEqual([true, undefined]);
  });
});
