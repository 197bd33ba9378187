import { TestBed } from '@angular/core/testing';
import { TranslocoService } from '@jsverse/transloco';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { FakeHost } from '../../testing/fake-host';
import { FakeKeyValueStore, UNREADABLE_SECRET, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { writesOf } from '../../testing/profile-writes';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { DeviceStore } from '../device/device.store';
import { LanguageHold } from '../i18n/language-hold';
import { LoggerService } from '../logging/logger.service';
import { SecretBoxService } from '../storage/secret-box.service';
import { revealUser } from '../storage/sync-device-secrets';
import type { User } from './user';
import { UserStore } from './user.store';

const ann: User = { id: 7, name: 'Ann', email: 'ann@tamor.test', lang: 'de', syncDevice: { syncSecret: 's-ann', serverUrl: 'tamor-sync.test' } };
const bob: User = { id: 8, name: 'Bob', lang: 'en', syncDevice: { syncSecret: 's-bob' } };

/** A stored user record with its secrets revealed. */
const stored = (kv: FakeKeyValueStore, key: string) => revealUser(TestBed.inject(SecretBoxService), kv.entries.get(key) as User | undefined);

async function userStore(stored: Record<string, unknown> = {}) {
  const kv = new FakeKeyValueStore(stored);
  TestBed.configureTestingModule({ providers: [provideFakeKeyValueStore(kv), provideTextsAsKeys()] });
  const store = TestBed.inject(UserStore);
  await TestBed.inject(TranslocoService).load('de').toPromise();
  await vi.waitFor(() => expect(store.initialized()).toBe(true));
  return { store, kv, texts: TestBed.inject(TranslocoService) };
}

describe('UserStore', () => {
  it('loads the stored user, customer profile and known users', async () => {
    const { store } = await userStore({ currentUser: ann, customerProfile: { customerId: 3 }, knownUsers: [bob] });

    expect([store.userProfile(), store.hasKnownUsers(), store.knownUsers()?.get(8)?.name]).toEqual([
      { userId: 7, customerId: 3 },
      true,
      'Bob',
    ]);
  });

  it.each([
    { name: 'a current user without id', stored: { currentUser: { name: 'Ann' }, customerProfile: { customerId: 3 }, knownUsers: [bob] }, current: null, profile: 3, known: [8] },
    { name: 'a current user that is a list', stored: { currentUser: [ann], knownUsers: [bob] }, current: null, profile: null, known: [8] },
    { name: 'a customer profile without customer', stored: { currentUser: ann, customerProfile: { name: 'x' } }, current: 7, profile: null, known: [] },
    { name: 'known users with a null entry', stored: { currentUser: ann, knownUsers: [null, bob, { id: '' }] }, current: 7, profile: null, known: [8] },
    { name: 'known users that are a text', stored: { currentUser: ann, knownUsers: 'bob' }, current: 7, profile: null, known: [] },
  ])('drops what cannot be read of $name and loads the rest', async ({ stored, current, profile, known }) => {
    const { store } = await userStore(stored);

    expect([store.currentUser()?.id ?? null, store.customerProfile()?.customerId ?? null, [...(store.knownUsers()?.keys() ?? [])], store.error()]).toEqual([
      current,
      profile,
      known,
      null,
    ]);
  });

  it('stores the device secrets protected and reads them back', async () => {
    const { store, kv } = await userStore();
    await store.setUser(ann);
    await store.setUser(bob);

    expect(JSON.stringify([...kv.entries.values()])).not.toMatch(/s-ann|s-bob/);
    TestBed.resetTestingModule();
    const reloaded = await userStore(Object.fromEntries(kv.entries));
    expect([reloaded.store.currentUser(), reloaded.store.knownUsers()?.get(7)]).toEqual([bob, ann]);
  });

  it('loads nobody from an empty store', async () => {
    const { store } = await userStore();

    expect([store.currentUser(), store.knownUsers(), store.customerProfile(), store.hasKnownUsers()]).toEqual([null, null, null, false]);
  });

  it('switching users keeps the profile empty until the customer profile follows, and remembers the former user', async () => {
    const { store, kv } = await userStore({ currentUser: ann, customerProfile: { customerId: 3 } });
    const profiles = [store.userProfile()];

    await store.setUser(bob);
    profiles.push(store.userProfile());
    await store.setCustomerProfile({ customerId: 4 });
    profiles.push(store.userProfile());
    await store.setUser(null);
    profiles.push(store.userProfile());

    expect(profiles).toEqual([{ userId: 7, customerId: 3 }, null, { userId: 8, customerId: 4 }, null]);
    expect([...store.knownUsers()!.keys()]).toEqual([7, 8]);
    expect([kv.entries.get('currentUser'), kv.entries.get('customerProfile'), (kv.entries.get('knownUsers') as User[]).map((u) => u.id)]).toEqual([null, null, [7, 8]]);
  });

  it('keeps the profile object when other fields of the user change', async () => {
    const { store } = await userStore({ currentUser: ann, customerProfile: { customerId: 3 } });
    const before = store.userProfile();

    await store.updateUser({ name: 'Anna' }, writesOf(store));

    expect(store.userProfile()).toBe(before);
  });

  it.each([
    { update: { name: '', email: 'ann@tamor.test' }, written: false, name: 'Ann' },
    { update: { name: 'Anna' }, written: true, name: 'Anna' },
    { update: { syncGroupName: 'Crew B', name: 'Ann' }, written: true, name: 'Ann' },
  ])('updateUser $update writes: $written', async ({ update, written, name }) => {
    const { store, kv } = await userStore({ currentUser: ann, customerProfile: { customerId: 3 } });
    kv.entries.delete('currentUser');

    await store.updateUser(update, writesOf(store));

    expect([kv.entries.has('currentUser'), store.currentUser()?.name]).toEqual([written, name]);
  });

  it.each([
    { call: (s: InstanceType<typeof UserStore>) => s.updateUser({ name: 'x' }, writesOf(s)), message: 'Could not update properties to non existing user.' },
    { call: (s: InstanceType<typeof UserStore>) => s.updateLastSyncTime(new Date(), writesOf(s)), message: 'Could not add last sync time to non existing user.' },
  ])('fails without a current user: $message', async ({ call, message }) => {
    const { store } = await userStore();

    await expect(call(store)).rejects.toThrow(message);
  });

  it('sets the last synchronisation time on the user\'s sync device', async () => {
    const { store, kv } = await userStore({ currentUser: ann, customerProfile: { customerId: 3 } });
    const time = new Date('2026-03-01T10:00:00Z');

    await store.updateLastSyncTime(time, writesOf(store));

    expect((await stored(kv, 'currentUser'))?.syncDevice).toEqual({ ...ann.syncDevice, lastSyncTime: time });
  });

  it('refuses to remove the current user and removes others', async () => {
    const { store } = await userStore({ currentUser: ann, knownUsers: [ann, bob] });

    await expect(store.removeKnownUser(7)).rejects.toThrow('Could not remove the current user.');
    await store.removeKnownUser(8);

    expect([...store.knownUsers()!.keys()]).toEqual([7]);
  });

  it('fails to update an unknown user', async () => {
    const { store } = await userStore({ knownUsers: [bob] });

    await expect(store.updateKnownUser(ann)).rejects.toThrow('Could not update unknown user.');
  });

  it('gives every stored user the new device secret and marks only the current one migrated', async () => {
    const { store, kv } = await userStore({ currentUser: ann, knownUsers: [bob, { id: 9 }] });

    await store.updateKnownUsersSyncSecrets('s-new');

    expect(await Promise.all((kv.entries.get('knownUsers') as User[]).map((user) => revealUser(TestBed.inject(SecretBoxService), user)))).toEqual([
      { ...bob, syncDevice: { syncSecret: 's-new' } },
      { id: 9 },
    ]);
    expect((await stored(kv, 'currentUser'))?.syncDevice).toEqual({ ...ann.syncDevice, syncSecret: 's-new', migratedToLink5Device: true });
  });

  it('fails the set and keeps the state when the store cannot write', async () => {
    const { store, kv } = await userStore({ currentUser: ann });
    kv.failingKeys.set('currentUser', new Error('disk full'));

    await expect(store.setUser(bob)).rejects.toThrow('Could not set user');

    expect(store.currentUser()?.id).toBe(7);
  });

  it.each([
    { lang: 'de_CH', active: 'de' },
    { lang: 'gsw', active: 'de' },
    { lang: 'fr', active: 'en' },
  ])('a user with language $lang makes $active the interface language', async ({ lang, active }) => {
    const { store, texts } = await userStore();
    texts.setActiveLang(active === 'de' ? 'en' : 'de');

    await store.setUser({ id: 1, lang });
    TestBed.tick();

    expect(texts.getActiveLang()).toBe(active);
  });
});

describe('UserStore failures', () => {
  it.each([
    { fault: 'the storage cannot be opened', stored: {}, broken: true },
    { fault: "the current user's secret cannot be decrypted", stored: { currentUser: { ...ann, syncDevice: { syncSecret: UNREADABLE_SECRET } } } },
    { fault: "a known user's secret cannot be decrypted", stored: { currentUser: null, knownUsers: [{ ...bob, syncDevice: { syncSecret: UNREADABLE_SECRET } }] } },
  ])('a first load where $fault ends with the error and initialized, and logs it', async ({ stored, broken }) => {
    const kv = new FakeKeyValueStore(stored);
    if (broken) kv.createError = new Error('no database');
    const error = vi.fn();
    TestBed.configureTestingModule({
      providers: [provideFakeKeyValueStore(kv), provideTextsAsKeys(), { provide: LoggerService, useValue: { error, debug: vi.fn() } }],
    });
    const store = TestBed.inject(UserStore);

    await vi.waitFor(() => expect(store.initialized()).toBe(true));
    expect([store.error(), store.currentUser(), store.knownUsers()]).toEqual(['Could not init user store', undefined, undefined]);
    expect(error).toHaveBeenCalledWith('UserStore', 'Could not init store', broken ? kv.createError : expect.anything());
  });

  it.each([
    { key: 'customerProfile', call: (s: InstanceType<typeof UserStore>) => s.setCustomerProfile({ customerId: 4 }), message: 'Could not set customer profile' },
    { key: 'knownUsers', call: (s: InstanceType<typeof UserStore>) => s.removeKnownUser(8), message: 'disk full' },
    { key: 'knownUsers', call: (s: InstanceType<typeof UserStore>) => s.updateKnownUser({ ...bob, name: 'Robert' }), message: 'disk full' },
  ])('a failed write of $key fails with "$message" and keeps the signals', async ({ key, call, message }) => {
    const { store, kv } = await userStore({ currentUser: ann, customerProfile: { customerId: 3 }, knownUsers: [bob] });
    kv.failingKeys.set(key, new Error('disk full'));

    await expect(call(store)).rejects.toThrow(message);

    expect([store.customerProfile(), store.knownUsers()?.get(8)]).toEqual([{ customerId: 3 }, bob]);
  });
});

describe('UserStore interface language', () => {
  it.each([
    { device: 'en-US', after: 'en' },
    { device: 'de-CH', after: 'de' },
  ])('with nobody logged in the device language $device holds', async ({ device, after }) => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue(device);
    const { store, texts } = await userStore({ currentUser: { ...bob, lang: after === 'de' ? 'en' : 'de' } });
    TestBed.tick();

    await store.setUser(null);
    TestBed.tick();

    await vi.waitFor(() => expect(texts.getActiveLang()).toBe(after));
    vi.restoreAllMocks();
  });

  it("keeps the language while it is held and takes the user's once it is let go", async () => {
    const { store, texts } = await userStore();
    const hold = TestBed.inject(LanguageHold);
    texts.setActiveLang('en');
    hold.held.set(true);

    await store.setUser(ann);
    TestBed.tick();
    await Promise.resolve();
    const whileHeld = texts.getActiveLang();
    hold.held.set(false);
    TestBed.tick();

    expect([whileHeld, texts.getActiveLang()]).toEqual(['en', 'de']);
  });

  it('corrects a change to another language after every listener has heard of it', async () => {
    TestBed.configureTestingModule({ providers: [provideFakeKeyValueStore(new FakeKeyValueStore({ currentUser: ann })), provideTextsAsKeys()] });
    const texts = TestBed.inject(TranslocoService);
    const heard = { early: [] as string[], late: [] as string[] };
    texts.langChanges$.subscribe((lang) => heard.early.push(lang));
    const store = TestBed.inject(UserStore);
    await vi.waitFor(() => expect(store.initialized()).toBe(true));
    TestBed.tick();
    await vi.waitFor(() => expect(texts.getActiveLang()).toBe('de'));
    texts.langChanges$.subscribe((lang) => heard.late.push(lang));

    texts.setActiveLang('en');
    await vi.waitFor(() => expect(texts.getActiveLang()).toBe('de'));

    expect([heard.early.at(-1), heard.late.at(-1)]).toEqual(['de', 'de']);
  });

  it('does not force a language again after its catalogue failed to load', async () => {
    const { store, texts } = await userStore();
    await store.setUser({ id: 1, lang: 'de' });
    TestBed.tick();
    // As the English fallback does after the German catalogue failed.
    (texts as unknown as { events: { next(e: unknown): void } }).events.next({ type: 'translationLoadFailure', payload: { langName: 'de' } });
    texts.setActiveLang('en');
    TestBed.tick();

    expect(texts.getActiveLang()).toBe('en');
  });
});

describe('UserStore server calls', () => {
  let host: FakeHost;
  beforeEach(() => (host = FakeHost.install()));
  afterEach(() => host.uninstall());

  const signedIn = { currentUser: ann, customerProfile: { customerId: 3 }, deviceId: 'dev-1' };
  const sync = (action: string) => `https://tamor-sync.test/capsules/syncmanager/backend/${action}`;

  async function withDevice(stored: Record<string, unknown>) {
    const result = await userStore(stored);
    const devices = TestBed.inject(DeviceStore);
    await vi.waitFor(() => expect(devices.initialized()).toBe(true));
    return result;
  }

  it('asks for the language change and returns the server\'s success', async () => {
    host.http.reply({ body: { success: true } });
    const { store } = await withDevice(signedIn);

    await expect(store.changeUserLanguageOnServer('de')).resolves.toBe(true);

    expect(host.http.requests.map((r) => [r.url, r.text])).toEqual([
      [sync('syncusersettings/changeLanguage'), 'syncSecret=s-ann&deviceIdCode=dev-1&emailOrIdCode=&languageCode=de'],
    ]);
  });

  it.each([{ reply: { body: null } }, { reply: { body: '<html>' } }])('fails the language change answered $reply.body', async ({ reply }) => {
    host.http.reply(reply);
    const { store } = await withDevice(signedIn);

    await expect(store.changeUserLanguageOnServer('de')).rejects.toBeDefined();
  });

  it('returns false and sends nothing without a current user', async () => {
    const { store } = await withDevice({ deviceId: 'dev-1' });

    await expect(store.changeUserLanguageOnServer('de')).resolves.toBe(false);
    expect(host.http.requests).toEqual([]);
  });

  const salt = '$2y$04$abcdefghijklmnopqrstuu';
  it.each([
    { reply: { success: true, result: 'Ok' }, outcome: undefined },
    { reply: { success: false, backendError: 'Wrong password' }, outcome: 'Wrong password' },
    {
      reply: { success: false, result: { errors: { newpassword: [{ type: 'correct', msg: 'a digit' }, { type: 'error', msg: 'too short' }] } } },
      outcome: [{ type: 'correct', msg: 'a digit' }, { type: 'error', msg: 'too short' }],
    },
    {
      reply: { success: false, result: { errors: { newpassword: [{ type: 'warning', msg: 'like an old one', rule: 7 }, { type: '', msg: '' }] } } },
      outcome: [{ type: 'warning', msg: 'like an old one' }, { type: '', msg: '' }],
    },
    { reply: { success: false, result: { errors: { newpassword: [] } } }, outcome: [] },
    ...[['too short'], [null], [{ type: 2, msg: 'too short' }], [{ msg: 'too short' }], [{ type: 'error' }], [{ type: 'error', msg: null }], {}, null].map((newpassword) => ({
      reply: { success: false, result: { errors: { newpassword } } },
      outcome: 'Unknown error',
    })),
    { reply: { success: false }, outcome: 'Unknown error' },
    { reply: { success: false, result: { errors: null } }, outcome: 'Unknown error' },
  ])('password change answered $reply gives $outcome', async ({ reply, outcome }) => {
    host.http.reply((request) => {
      if (request.url.endsWith('/ionicsync/login')) return { body: { success: true, result: 'session-9' } };
      if (request.url.endsWith('/backend/user/getLoginData')) return { body: { success: true, result: { bcryptSalt: salt, challenge: 'chal' } } };
      return { body: reply };
    });
    const { store } = await withDevice(signedIn);

    // Blanks around the old password are dropped as at the login; the new one goes as typed.
    await expect(store.changeUserPassword('  ', 'new pw')).resolves.toEqual(outcome);

    const change = host.http.requests.at(-1)!;
    const form = new URLSearchParams(change.text);
    expect([form.get('oldPassword'), form.get('newPassword')]).toEqual(['21dfd958e7f726743ac8c27ce837fce8', 'new pw']);
    expect(change.headers).toContainEqual(['sessionid', 'session-9']);
  });

  it('passes a failed change on and logs neither password', async () => {
    host.http.reply((request) => {
      if (request.url.endsWith('/ionicsync/login')) return { body: { success: true, result: 'session-9' } };
      if (request.url.endsWith('/backend/user/getLoginData')) return { body: { success: true, result: { bcryptSalt: salt, challenge: 'chal' } } };
      return { fail: 'error sending request: connection reset' };
    });
    const { store } = await withDevice(signedIn);
    const logged = vi.spyOn(TestBed.inject(LoggerService), 'error');

    await expect(store.changeUserPassword('Old-Secret-1', 'New-Secret-2')).rejects.toBeDefined();

    expect(logged).toHaveBeenCalled();
    const records = JSON.stringify(logged.mock.calls, (_, value) => (value instanceof Error ? `${value.message} ${String(value.cause)}` : value));
    expect(records).not.toMatch(/Old-Secret-1|New-Secret-2/);
  });

  it('gives the hash error when the login data is refused', async () => {
    host.http.reply((request) => ({ body: request.url.endsWith('/ionicsync/login') ? { success: true, result: 'session-9' } : { success: false } }));
    const { store } = await withDevice(signedIn);

    await expect(store.changeUserPassword('old', 'new')).resolves.toBe('Error on creating hash for password');
  });

  it.each([
    { name: 'a salt that is a number', loginData: { success: true, result: { bcryptSalt: 4, challenge: 'c' } } },
    { name: 'no result', loginData: { success: true } },
    { name: 'a list', loginData: [] },
  ])('gives the hash error for login data with $name and sends no change', async ({ loginData }) => {
    host.http.reply((request) => ({
      body: request.url.endsWith('/ionicsync/login') ? { success: true, result: 'session-9' } : request.url.endsWith('/getLoginData') ? loginData : { success: true, result: 'Ok' },
    }));
    const { store } = await withDevice(signedIn);

    await expect(store.changeUserPassword('old', 'new')).resolves.toBe('Error on creating hash for password');
    expect(host.http.requests.some((request) => request.url.endsWith('/changePassword'))).toBe(false);
  });

  it.each([
    { name: 'refused, with an id', session: { success: false, result: 's-9' }, header: 's-9' },
    { name: 'accepted, without an id', session: { success: true }, header: undefined },
    { name: 'refused, without an id', session: { success: false, backendError: 'Unknown sync device' }, header: undefined },
    { name: 'a number as id', session: { success: true, result: 42 }, header: undefined },
    { name: 'an id with a line break', session: { success: true, result: 'abc\r\nX-Evil: 1' }, header: undefined },
    { name: 'a list', session: [], header: undefined },
  ])('goes on with the password change after a session login answered $name; the header: $header', async ({ session, header }) => {
    host.http.reply((request) => {
      if (request.url.endsWith('/ionicsync/login')) return { body: session };
      if (request.url.endsWith('/backend/user/getLoginData')) return { body: { success: true, result: { bcryptSalt: salt, challenge: 'chal' } } };
      return { body: { success: true, result: 'Ok' } };
    });
    const { store } = await withDevice(signedIn);

    await expect(store.changeUserPassword('old', 'new')).resolves.toBeUndefined();
    expect(host.http.requests.map((request) => [new URL(request.url).pathname.split('/').at(-1), request.headers.find(([name]) => name === 'sessionid')?.[1]])).toEqual([
      ['login', undefined],
      ['getLoginData', header],
      ['changePassword', header],
    ]);
  });

  it('fails the password change when the session login does not get through, and sends nothing more', async () => {
    host.http.reply((request) => (request.url.endsWith('/ionicsync/login') ? { status: 502 } : { body: { success: true, result: 'Ok' } }));
    const { store } = await withDevice(signedIn);

    await expect(store.changeUserPassword('old', 'new')).rejects.toThrow('HTTP 502');
    expect(host.http.requests.map((request) => new URL(request.url).pathname.split('/').at(-1))).toEqual(['login']);
  });
});
