import { type Provider, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { DateService } from '../core/clock/date.service';
import { DeviceStore } from '../core/device/device.store';
import { HttpStatusError } from '../core/diagnostics/host-fetch-with-diagnostics';
import { LoggerService } from '../core/logging/logger.service';
import { SyncHttpService } from '../core/sync-http/sync-http.service';
import type { SyncDevice, User } from '../core/user/user';
import { UserStore } from '../core/user/user.store';
import { DocumentStorageService } from '../documents/storage/document-storage.service';
import { FakeHost } from '../testing/fake-host';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../testing/fake-key-value-store';
import { provideTextsAsKeys } from '../testing/texts-as-keys';
import { LoginService, ServerNotReachedError, UnexpectedServerReplyError } from './login.service';
import { INVALID_SERVER_ADDRESS } from './server-host';
import { UserDataCleanupService } from './user-cleanup/user-data-cleanup.service';
import { UserDeletions } from './user-cleanup/user-deletions';
import { FakeSyncServer } from './testing/fake-sync-server';

const SERVER = 'sync.tamor-sync.test';
const NOW = new Date('2025-03-05T08:00:00.250Z');

const registration: SyncDevice = { syncSecret: 'secret-1', serverUrl: SERVER, registrationPassword: 'reg-pass', id: 41, migratedToLink5Device: true };

interface Setup {
  service: LoginService;
  server: FakeSyncServer;
  device: ReturnType<typeof fakeDevice>;
  users: InstanceType<typeof UserStore>;
  logged: { level: string; args: unknown[] }[];
  kv: FakeKeyValueStore;
}

function fakeDevice(preRegistered?: SyncDevice, deviceIdCode: string | undefined = 'device-1') {
  const preRegisteredSyncDevice = signal<SyncDevice | undefined>(preRegistered);
  return {
    deviceIdCode: signal(deviceIdCode),
    preRegisteredSyncDevice,
    deviceInfo: signal({ platform: 'web' }),
    stored: [] as (SyncDevice | undefined)[],
    getLink4CompatibleDeviceType: () => 'netbook',
    async setPreRegisteredDevice(record: SyncDevice | undefined) {
      this.stored.push(record);
      preRegisteredSyncDevice.set(record);
    },
  };
}

async function setUp({
  preRegistered,
  deviceIdCode,
  currentUser,
  knownUsers,
  stored = {},
  providers = [],
}: { preRegistered?: SyncDevice; deviceIdCode?: string; currentUser?: User; knownUsers?: User[]; stored?: Record<string, unknown>; providers?: Provider[] } = {}): Promise<Setup> {
  const server = new FakeSyncServer();
  const device = fakeDevice(preRegistered, deviceIdCode);
  const logged: Setup['logged'] = [];
  // Stored as an older client stored it: the secrets in clear.
  const kv = new FakeKeyValueStore({
    ...(currentUser ? { currentUser, customerProfile: { customerId: 3 } } : {}),
    ...(knownUsers ? { knownUsers } : {}),
    ...stored,
  });
  const record = (level: string) => (...args: unknown[]) => void logged.push({ level, args });
  TestBed.configureTestingModule({
    providers: [
      provideTextsAsKeys(),
      provideFakeKeyValueStore(kv),
      { provide: SyncHttpService, useValue: server.http },
      { provide: DeviceStore, useValue: device },
      { provide: DateService, useValue: { currentDate: () => NOW } },
      { provide: LoggerService, useValue: { debug: record('debug'), info: record('info'), warn: record('warn'), error: record('error'), logHttp: () => {} } },
      ...providers,
    ],
  });
  const users = TestBed.inject(UserStore);
  await vi.waitFor(() => expect(users.initialized()).toBe(true));
  return { service: TestBed.inject(LoginService), server, device, users, logged, kv };
}

const failure = (promise: Promise<unknown>) => promise.then(() => 'resolved', (error: unknown) => (error instanceof Error ? error.message : error));

describe('LoginService registration', () => {
  it('registers with trimmed input and stores the registration only after the session login', async () => {
    const { service, server, device } = await setUp();

    await service.registerDevice('  sync.tamor-sync.test ', ' reg-pass  ');

    expect(server.calls.map((call) => [call.action, call.fields])).toEqual([
      ['syncregisterng/checkPassword', [['password', 'reg-pass'], ['deviceType', 'netbook']]],
      ['syncregisterng/preRegisterDevice', [['password', 'reg-pass'], ['deviceIdCode', 'device-1'], ['deviceType', 'netbook'], ['appName', 'link5']]],
      ['ionicsync/login', [['deviceIdCode', 'device-1'], ['syncSecret', 'secret-1']]],
    ]);
    expect(server.calls.every((call) => call.url.startsWith(`https://${SERVER}/capsules/syncmanager/backend/`))).toBe(true);
    expect(device.stored).toEqual([registration]);
    expect([service.syncDeviceRegistered(), server.sessionIds]).toEqual([true, ['session-3']]);
  });

  it.each([
    { name: 'a wrong registration password', address: SERVER, password: 'nope', expected: 'Invalid registration password' },
    { name: 'a scheme in the address', address: `https://${SERVER}`, password: 'reg-pass', expected: INVALID_SERVER_ADDRESS },
    { name: 'a port in the address', address: `${SERVER}:8443`, password: 'reg-pass', expected: INVALID_SERVER_ADDRESS },
    { name: 'a path in the address', address: `evil.test/x?${SERVER}`, password: 'reg-pass', expected: INVALID_SERVER_ADDRESS },
    { name: 'credentials in the address', address: `user@${SERVER}`, password: 'reg-pass', expected: INVALID_SERVER_ADDRESS },
    { name: 'a refused pre-registration', address: SERVER, password: 'reg-pass', preRegister: { success: false, backendError: 'Device blocked' }, expected: 'Device blocked' },
    { name: 'a failing transport in the session login', address: SERVER, password: 'reg-pass', session: new HttpStatusError(500, 'Internal Server Error'), expected: 'HTTP 500 Internal Server Error' },
    { name: 'a pre-registration without credential', address: SERVER, password: 'reg-pass', preRegister: { success: true, data: { deviceId: 41 } }, expected: 'The server answered unexpectedly.' },
    { name: 'a pre-registration with a list as data', address: SERVER, password: 'reg-pass', preRegister: { success: true, data: ['secret-1'] }, expected: 'The server answered unexpectedly.' },
    { name: 'a pre-registration with an empty credential', address: SERVER, password: 'reg-pass', preRegister: { success: true, data: { syncSecret: '', deviceId: 41 } }, expected: 'The server answered unexpectedly.' },
    { name: 'a pre-registration with a number as credential', address: SERVER, password: 'reg-pass', preRegister: { success: true, data: { syncSecret: 7, deviceId: 41 } }, expected: 'The server answered unexpectedly.' },
  ])('leaves the device unregistered after $name', async ({ address, password, preRegister, session, expected }) => {
    const { service, server, device } = await setUp();
    if (preRegister) server.overrides.set('syncregisterng/preRegisterDevice', () => preRegister);
    if (session) server.overrides.set('ionicsync/login', () => session);

    expect(await failure(service.registerDevice(address, password))).toBe(expected);
    expect([device.stored, service.syncDeviceRegistered(), server.sessionIds]).toEqual([[], false, []]);
  });

  it.each([
    { name: 'the device id as a number', deviceId: 41, session: undefined, stored: { id: 41 }, header: 'session-3' },
    { name: 'the device id as a text', deviceId: 'D-7', session: undefined, stored: { id: 'D-7' }, header: 'session-3' },
    { name: 'a null device id', deviceId: null, session: undefined, stored: { id: null }, header: 'session-3' },
    { name: 'an empty device id', deviceId: '', session: undefined, stored: { id: '' }, header: 'session-3' },
    { name: 'no device id', deviceId: undefined, session: undefined, stored: { id: undefined }, header: 'session-3' },
    { name: 'a refused session login with an id', deviceId: 41, session: { success: false, result: 's-9' }, stored: { id: 41 }, header: 's-9' },
    { name: 'a session login without an id', deviceId: 41, session: { success: true }, stored: { id: 41 }, header: undefined },
    { name: 'a number as session id', deviceId: 41, session: { success: true, result: 42 }, stored: { id: 41 }, header: undefined },
    { name: 'a session id with a line break', deviceId: 41, session: { success: true, result: 's-1\nx: 1' }, stored: { id: 41 }, header: undefined },
  ])('registers the device with $name', async ({ deviceId, session, stored, header }) => {
    const { service, server, device } = await setUp();
    server.overrides.set('syncregisterng/preRegisterDevice', () => ({ success: true, data: { syncSecret: 'secret-1', ...(deviceId === undefined ? {} : { deviceId }) } }));
    if (session) server.overrides.set('ionicsync/login', () => session);

    await service.registerDevice(SERVER, 'reg-pass');

    expect(device.stored).toEqual([{ ...registration, ...stored }]);
    expect([service.syncDeviceRegistered(), server.sessionIds]).toEqual([true, header === undefined ? [] : [header]]);
  });

  it('refuses without a device id after the password check', async () => {
    const { service, server, device } = await setUp({ deviceIdCode: '' });

    expect(await failure(service.registerDevice(SERVER, 'reg-pass'))).toBe('No device id or type available.');
    expect([server.calls.map((call) => call.action), device.stored]).toEqual([['syncregisterng/checkPassword'], []]);
  });

  it.each([
    { name: 'a bare host name', serverUrl: SERVER, usable: true },
    { name: 'a port', serverUrl: `${SERVER}:8443`, usable: false },
    { name: 'a scheme', serverUrl: `https://${SERVER}`, usable: false },
    { name: 'no address', serverUrl: undefined, usable: false },
  ])('counts a stored registration with $name as usable: $usable, and opens a session only then', async ({ serverUrl, usable }) => {
    const { service, server } = await setUp({ preRegistered: { ...registration, serverUrl } });
    await Promise.resolve();

    expect([service.syncDeviceRegistered(), service.unusableRegistrationServer()]).toEqual([usable, usable ? undefined : (serverUrl ?? '')]);
    await vi.waitFor(() => expect(server.sessionIds).toEqual(usable ? ['session-1'] : []));
  });

  it('replaces an unusable registration by a new one and keeps the stored users', async () => {
    const known: User = { id: 7, name: 'Ann', syncDevice: { ...registration, serverUrl: `${SERVER}:8443` } };
    const { service, device, users } = await setUp({ preRegistered: { ...registration, serverUrl: `${SERVER}:8443` }, knownUsers: [known] });

    await service.registerDevice(SERVER, 'reg-pass');

    expect([service.syncDeviceRegistered(), service.unusableRegistrationServer(), device.stored]).toEqual([true, undefined, [registration]]);
    expect([...users.knownUsers()!.keys()]).toEqual([7]);
    await service.doLogin('ann@tamor-sync.test', 'pw');
    expect(users.currentUser()?.syncDevice?.serverUrl).toBe(SERVER);
  });

  it('opens a session at creation for a registered device, and not for an unregistered one', async () => {
    const registered = await setUp({ preRegistered: registration });
    await vi.waitFor(() => expect(registered.server.sessionIds).toEqual(['session-1']));
    TestBed.resetTestingModule();
    const fresh = await setUp();
    await Promise.resolve();
    expect(fresh.server.calls).toEqual([]);
  });
});

describe('LoginService failures on the way to the server', () => {
  let host: FakeHost;
  beforeEach(() => (host = FakeHost.install()));
  afterEach(() => host.uninstall());

  const curl = (detail: string) => ({ fail: `HTTP request to https://${SERVER}/x failed: ${detail}` });
  it.each([
    { name: 'a scheme in the address', address: `https://${SERVER}`, notReached: true },
    { name: 'a port in the address', address: `${SERVER}:8443`, notReached: true },
    { name: 'a host outside the permitted domains', address: 'sync.example.org', notReached: true },
    { name: 'an unknown host', address: SERVER, reply: curl(`Could not resolve host: ${SERVER}`), notReached: true },
    { name: 'a refused connection', address: SERVER, reply: curl(`Failed to connect to ${SERVER} port 443: Connection refused`), notReached: true },
    { name: 'a timed-out connection', address: SERVER, reply: curl('Connection timed out after 10001 milliseconds'), notReached: true },
    { name: 'a refused certificate', address: SERVER, reply: curl('SSL certificate problem: unable to get local issuer certificate'), notReached: true },
    { name: 'a server error', address: SERVER, reply: { status: 500 }, notReached: false },
    { name: 'a body that is no JSON', address: SERVER, reply: { body: '<html>' }, notReached: false },
    { name: 'a refusal by the server', address: SERVER, reply: { body: { success: false, backendError: 'Invalid registration password' } }, notReached: false },
  ])('tells $name apart from a rejection: not reached $notReached', async ({ address, reply, notReached }) => {
    host.http.reply(reply ?? {});
    TestBed.configureTestingModule({
      providers: [provideTextsAsKeys(), provideFakeKeyValueStore(), { provide: DeviceStore, useValue: fakeDevice() }],
    });
    const service = TestBed.inject(LoginService);

    const error = await service.registerDevice(address, 'reg-pass').then(() => undefined, (reason: unknown) => reason);

    expect(error instanceof ServerNotReachedError).toBe(notReached);
    expect(host.http.requests.length).toBe(reply ? 1 : 0);
  });
});

describe('LoginService login', () => {
  it('sends the wire form with the device credential as registrationPassword and stores the user', async () => {
    const { service, server, users } = await setUp({ preRegistered: registration });
    await vi.waitFor(() => expect(server.sessionIds).toHaveLength(1));

    await service.doLogin('  ann@tamor-sync.test ', ' pw ');

    const [loginData] = server.fieldsOf('/backend/user/getLoginData');
    const [login] = server.fieldsOf('syncpersonalization/login');
    expect(loginData).toEqual([['email', 'ann@tamor-sync.test'], ['generateNewChallenge', 'true']]);
    expect(login.map(([name]) => name)).toEqual(['loginName', 'deviceType', 'registrationPassword', 'passwordHash', 'deviceIdCode']);
    expect(Object.fromEntries(login)).toMatchObject({ loginName: 'ann@tamor-sync.test', registrationPassword: 'secret-1', deviceIdCode: 'device-1' });
    expect(Object.fromEntries(login)['passwordHash']).toMatch(/^[0-9a-f]{32}$/);
    expect(users.currentUser()).toEqual({
      id: 7,
      name: 'Ann',
      syncGroupName: 'crew',
      email: 'ann@tamor-sync.test',
      lang: 'de',
      customerId: 3,
      customerProfiles: [],
      lastLoginAt: '2025-03-05T08:00:00.250Z',
      syncDevice: { customerId: 3, userId: 7, isBeta: false, syncVersion: '5.0.0', ...registration },
    });
    expect([users.customerProfile()?.customerId, users.userProfile()]).toEqual([3, { userId: 7, customerId: 3 }]);
  });

  it('holds the login of a user whose data a clean-up deletes until that deletion has ended', async () => {
    const { service, users } = await setUp({ preRegistered: registration });
    let endDeletion = () => undefined as void;
    const asked: unknown[] = [];
    const deletions = TestBed.inject(UserDeletions);
    deletions.ended = (id) => (asked.push(id), new Promise<void>((resolve) => (endDeletion = resolve)));

    const login = service.doLogin('ann@tamor-sync.test', 'pw');
    await vi.waitFor(() => expect(asked).toEqual([7]));
    await new Promise((resolve) => setTimeout(resolve, 20));
    const whileDeleting = users.currentUser();
    endDeletion();
    await login;

    expect([whileDeleting, users.currentUser()?.id]).toEqual([null, 7]);
  });

  describe('beside the clean-up of inactive users', () => {
    const gate = () => {
      let open!: () => void;
      const opened = new Promise<void>((resolve) => (open = resolve));
      return { opened, open };
    };
    // Ann was away longer than her server allows: the clean-up deletes her data unless she signs in.
    const away = { id: 7, name: 'Ann', customerId: 3, lastLoginAt: '2025-01-01T08:00:00.000Z', syncDevice: { ...registration, customerId: 3, userId: 7 } };
    const annKeys = { '7_3_remote-identity': { options: { daysUntilUserIsConsideredInactive: 30 } }, '7_3_dossiers': [{ uid: 'd1' }], '7_3_forms': ['draft'] };

    it.each([
      { name: 'starts while the login stores her', held: 'store' },
      { name: 'is under way when the login claims her', held: 'files' },
    ])('a deletion that $name removes none of her keys, and she is signed in', async ({ held }) => {
      const files = gate();
      const removed: string[] = [];
      const documents = {
        removeFilesForUser: async (scope: { userId: unknown; customerId: unknown }) => {
          removed.push(`files ${scope.userId}_${scope.customerId}`);
          if (held === 'files') await files.opened;
        },
      };
      const { service, users, kv } = await setUp({
        preRegistered: registration,
        knownUsers: [away],
        stored: annKeys,
        providers: [{ provide: DocumentStorageService, useValue: documents }],
      });
      const storing = gate();
      const storingStarted = gate();
      const set = kv.set.bind(kv);
      kv.set = async (key, value) => {
        if (key === 'currentUser' && value && held === 'store') {
          storingStarted.open();
          await storing.opened;
        }
        return set(key, value);
      };
      const cleanup = TestBed.inject(UserDataCleanupService);

      let login: Promise<void>;
      if (held === 'store') {
        login = service.doLogin('ann@tamor-sync.test', 'pw');
        await storingStarted.opened;
        await cleanup.cleanupInactiveUsers();
        storing.open();
      } else {
        const cleaned = cleanup.cleanupInactiveUsers();
        await vi.waitFor(() => expect(removed).toEqual(['files 7_3']));
        login = service.doLogin('ann@tamor-sync.test', 'pw');
        await vi.waitFor(() => expect(TestBed.inject(UserDeletions).claimed(7)).toBe(true), { timeout: 5_000 });
        files.open();
        await cleaned;
      }
      await login;

      expect(users.currentUser()?.id).toBe(7);
      expect(Object.keys(annKeys).filter((key) => !kv.entries.has(key))).toEqual([]);
      expect(removed).toEqual(held === 'files' ? ['files 7_3'] : []);
    });
  });

  const synced = new Date('2025-03-01T06:00:00Z');
  it.each([
    {
      name: 'a registration this client made, for a user known before with a finished synchronisation',
      preRegistered: registration,
      knownUsers: [{ id: 7, name: 'Ann', syncDevice: { ...registration, customerId: 3, userId: 7, lastSyncTime: synced } }],
      syncDevice: { customerId: 3, userId: 7, isBeta: false, syncVersion: '5.0.0', ...registration },
    },
    {
      name: 'a registration an earlier client stored with names of its own',
      preRegistered: { ...registration, customerId: 9, userId: 70, isBeta: true, syncVersion: '4.2.0' },
      knownUsers: undefined,
      syncDevice: { customerId: 9, userId: 70, isBeta: true, syncVersion: '4.2.0', ...registration },
    },
  ])('builds the SyncDevice anew from $name', async ({ preRegistered, knownUsers, syncDevice }) => {
    const { service, users } = await setUp({ preRegistered, knownUsers });

    await service.doLogin('ann@tamor-sync.test', 'pw');

    const stored = users.currentUser()!.syncDevice!;
    expect(stored).toEqual(syncDevice);
    expect(Object.keys(stored)).toEqual(['customerId', 'userId', 'isBeta', 'syncVersion', 'syncSecret', 'serverUrl', 'registrationPassword', 'id', 'migratedToLink5Device']);
  });

  it('asks for a fresh challenge on each attempt, so the same password gives another hash', async () => {
    const { service, server } = await setUp({ preRegistered: registration });

    await service.doLogin('ann@tamor-sync.test', 'pw');
    await service.doLogin('ann@tamor-sync.test', 'pw');

    const hashes = server.fieldsOf('syncpersonalization/login').map((fields) => Object.fromEntries(fields)['passwordHash']);
    expect(server.fieldsOf('/backend/user/getLoginData')).toHaveLength(2);
    expect(new Set(hashes).size).toBe(2);
  });

  it('a rejected login leaves no current user and logs one error without password or hash', async () => {
    const { service, server, users, logged } = await setUp({ preRegistered: registration });

    expect(await failure(service.doLogin('ann@tamor-sync.test', 'wrong-password'))).toBe('User login request failed.');

    const hash = Object.fromEntries(server.fieldsOf('syncpersonalization/login')[0])['passwordHash'];
    const errors = logged.filter((entry) => entry.level === 'error');
    expect(users.currentUser()).toBeNull();
    expect(errors).toEqual([{ level: 'error', args: ['LoginService', 'User login was rejected by the server.', { outcome: 'application_error' }] }]);
    expect(JSON.stringify(logged)).not.toMatch(new RegExp(`wrong-password|${hash}|secret-1`));
  });

  it.each([
    { name: 'without a device id', setup: { preRegistered: registration, deviceIdCode: '' }, expected: 'No device id code available.' },
    { name: 'without a registration', setup: {}, expected: 'No pre registered device available.' },
    { name: 'for an unknown login name', setup: { preRegistered: registration }, login: 'bob@tamor-sync.test', expected: 'User login date request failed. Unknown user' },
    { name: 'with a stored address that is no host name', setup: { preRegistered: { ...registration, serverUrl: 'evil.test:1/x' } }, expected: INVALID_SERVER_ADDRESS },
  ])('fails $name and stores nothing', async ({ setup, login, expected }) => {
    const { service, users } = await setUp(setup);

    expect(await failure(service.doLogin(login ?? 'ann@tamor-sync.test', 'pw'))).toBe(expected);
    expect(users.currentUser()).toBeNull();
  });

  it.each([
    { name: 'a list as result', result: [{ userId: 7, customerId: 3 }], field: 'login result, value:' },
    { name: 'no user id', result: { userName: 'Ann', customerId: 3 }, field: 'login result, userId:' },
    { name: 'no customer', result: { userId: 7, userName: 'Ann' }, field: 'login result, customerId:' },
    { name: 'a null user id', result: { userId: null, customerId: 3 }, field: 'login result, userId:' },
    { name: 'an empty user id', result: { userId: '', customerId: 3 }, field: 'login result, userId:' },
    { name: 'a number as name', result: { userId: 7, customerId: 3, userName: 12 }, field: 'login result, userName:' },
    { name: 'no result', result: undefined, field: 'login result, value:' },
  ])('stores nothing from an accepted login with $name, and blames the server', async ({ result, field }) => {
    const { service, server, users, logged } = await setUp({ preRegistered: registration });
    server.overrides.set('syncpersonalization/login', () => ({ success: true, result }));

    const error = await service.doLogin('ann@tamor-sync.test', 'pw').then(() => undefined, (reason: unknown) => reason);

    expect(error).toBeInstanceOf(UnexpectedServerReplyError);
    expect([users.currentUser(), users.customerProfile()]).toEqual([null, null]);
    expect(logged).toContainEqual({ level: 'warn', args: ['LoginService', expect.stringContaining(field)] });
  });

  it.each([
    { name: 'an HTML page', action: 'syncpersonalization/login', reply: new SyntaxError('Unexpected token < in JSON'), unexpected: true },
    { name: 'truncated JSON', action: 'syncpersonalization/login', reply: new SyntaxError('Unterminated string in JSON'), unexpected: true },
    { name: 'a server error', action: 'syncpersonalization/login', reply: new HttpStatusError(500, 'Internal Server Error'), unexpected: true },
    { name: 'a text as reply', action: 'syncpersonalization/login', reply: 'ok', unexpected: true },
    { name: 'login data without a challenge', action: '/backend/user/getLoginData', reply: { success: true, result: { bcryptSalt: '$2y$04$abcdefghijklmnopqrstuu' } }, unexpected: true },
    { name: 'an HTML page for the login data', action: '/backend/user/getLoginData', reply: new SyntaxError('Unexpected token <'), unexpected: true },
    { name: 'the server rejecting the login', action: 'syncpersonalization/login', reply: { success: false }, unexpected: false },
    { name: 'the server not knowing the user', action: '/backend/user/getLoginData', reply: { success: false, backendError: 'Unknown user' }, unexpected: false },
  ])('tells $name apart from wrong credentials: unexpected $unexpected', async ({ action, reply, unexpected }) => {
    const { service, server, users } = await setUp({ preRegistered: registration });
    server.overrides.set(action, () => reply);

    const error = await service.doLogin('ann@tamor-sync.test', 'pw').then(() => undefined, (reason: unknown) => reason);

    expect([error instanceof UnexpectedServerReplyError, error instanceof ServerNotReachedError, users.currentUser()]).toEqual([unexpected, false, null]);
  });

  it('fails with the unknown-error text when the salt cannot be used', async () => {
    const { service, server, users } = await setUp({ preRegistered: registration });
    server.overrides.set('/backend/user/getLoginData', () => ({ success: true, result: { bcryptSalt: 'no salt', challenge: 'c' } }));

    expect(await failure(service.doLogin('ann@tamor-sync.test', 'pw'))).toBe('An unknown error occurred.');
    expect([users.currentUser(), server.fieldsOf('syncpersonalization/login')]).toEqual([null, []]);
  });
});

describe('LoginService sign-out', () => {
  const ann: User = {
    id: 7,
    name: 'Ann',
    syncDevice: { customerId: 3, syncSecret: 'secret-1', serverUrl: SERVER, registrationPassword: 'reg-pass', id: 41, migratedToLink5Device: true, lastSyncTime: NOW },
  };

  it('gives the device the user copy of the registration, its own id included, then opens a session and clears the user', async () => {
    const { service, server, device, users, kv } = await setUp({ preRegistered: { ...registration, syncSecret: 'old' }, currentUser: ann });
    server.sessionIds.length = 0;

    await service.signOut();

    // The user's secrets were read in clear and are protected again on this write.
    expect(JSON.stringify(kv.entries.get('knownUsers'))).not.toMatch(/secret-1|reg-pass/);

    expect(device.stored).toEqual([registration]);
    expect(server.fieldsOf('ionicsync/login').at(-1)).toEqual([['deviceIdCode', 'device-1'], ['syncSecret', 'secret-1']]);
    expect([users.currentUser(), users.customerProfile(), [...users.knownUsers()!.keys()]]).toEqual([null, null, [7]]);
  });

  it('keeps the user signed in when the session login fails', async () => {
    const { service, server, users } = await setUp({ currentUser: ann });
    server.overrides.set('ionicsync/login', () => new HttpStatusError(502, 'Bad Gateway'));

    expect(await failure(service.signOut())).toBe('HTTP 502 Bad Gateway');
    expect(users.currentUser()?.id).toBe(7);
  });

  it('without a current user only sets the user to null', async () => {
    const { service, server, device, users } = await setUp();

    await service.signOut();

    expect([server.calls, device.stored, users.currentUser()]).toEqual([[], [], null]);
  });
});
