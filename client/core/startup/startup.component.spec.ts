import { provideLocationMocks } from '@angular/common/testing';
import { signal } from '@angular/core';
import { ComponentFixture, TestBed } from '@angular/core/testing';
import { bootstrapApplication } from '@angular/platform-browser';
import { NavigationStart, Router } from '@angular/router';
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';

import { FakeHost } from '../../testing/fake-host';
import { FakeKeyValueStore, UNREADABLE_SECRET, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { appProviders, provideClientRouter } from '../app.config';
import { DialogService } from '../dialogs/dialog.service';
import { LoggerService } from '../logging/logger.service';
import { AutoSyncService } from '../../sync/auto/auto-sync.service';
import { ChangePasswordModalService } from '../../identity/change-password/change-password-modal.service';
import { CloseAppService } from '../window/close-app.service';
import { DeviceStolenCheckStore } from '../../sync/stolen/device-stolen-check.store';
import { DriveAdvisoryStore } from '../../drive/advisory/drive-advisory.store';
import { FullscreenService } from '../window/fullscreen.service';
import { KeepAwakeService } from '../window/keep-awake.service';
import { LegacyDataMigrationService } from '../../documents/legacy/legacy-data-migration.service';
import { NetworkStatusService } from '../device/network-status.service';
import { RideStore } from '../../geolocation/ride.store';
import { UnclaimedStreamService } from '../../geolocation/unclaimed-stream.service';
import { DeviceStore } from '../device/device.store';
import { UserStore } from '../user/user.store';
import { RESTART_AT_ROOT } from '../../sync/stolen/restart-at-root.token';
import { RELOAD_CLIENT } from './reload-client.token';
import { StartupComponent } from './startup.component';

// Those before the first page, then those after it.
const EARLY_SERVICES = [
  ['NetworkStatusService', NetworkStatusService],
  ['CloseAppService', CloseAppService],
  ['FullscreenService', FullscreenService],
] as const;
const LATER_SERVICES = [
  ['RideStore', RideStore],
  ['UnclaimedStreamService', UnclaimedStreamService],
  ['KeepAwakeService', KeepAwakeService],
  ['AutoSyncService', AutoSyncService],
  ['DriveAdvisoryStore', DriveAdvisoryStore],
  ['ChangePasswordModalService', ChangePasswordModalService],
  ['DeviceStolenCheckStore', DeviceStolenCheckStore],
] as const;
const SERVICES = [...EARLY_SERVICES, ...LATER_SERVICES];
const EARLY_NAMES = EARLY_SERVICES.map(([name]) => name);
const LATER_NAMES = LATER_SERVICES.map(([name]) => name);

function deferred(): { promise: Promise<void>; resolve: () => void } {
  let resolve!: () => void;
  const promise = new Promise<void>((ok) => (resolve = ok));
  return { promise, resolve };
}

interface Setup {
  /** What happened, in order: service names and "navigation". */
  events: string[];
  fixture: ComponentFixture<StartupComponent>;
  page: () => HTMLElement;
  reload: ReturnType<typeof vi.fn>;
  restart: ReturnType<typeof vi.fn>;
  confirm: ReturnType<typeof vi.fn>;
  logged: ReturnType<typeof vi.spyOn>;
}

/** The frame's split pane and its pages ask for breakpoints. */
function stubBreakpoints(): void {
  const listeners = { addListener: () => {}, removeListener: () => {}, addEventListener: () => {}, removeEventListener: () => {} };
  vi.stubGlobal('matchMedia', () => ({ matches: false, ...listeners }));
  onTestFinished(() => void vi.unstubAllGlobals());
}

/** A service's stand-in: the frame's pages read the network state. */
const standIn = (name: string) => (name === 'NetworkStatusService' ? { isOnline: signal(true) } : {});

function setUp({ throwing }: { throwing?: string } = {}): Setup {
  stubBreakpoints();
  const events: string[] = [];
  const reload = vi.fn();
  const restart = vi.fn();
  const confirm = vi.fn();
  TestBed.configureTestingModule({
    providers: [
      provideClientRouter(),
      provideLocationMocks(),
      provideTextsAsKeys(),
      provideFakeKeyValueStore(store),
      { provide: RELOAD_CLIENT, useValue: reload },
      { provide: RESTART_AT_ROOT, useValue: restart },
      { provide: DialogService, useValue: { confirmAlert: confirm } },
      ...SERVICES.map(([name, token]) => ({
        provide: token,
        useFactory: () => {
          events.push(name);
          if (name === throwing) throw new Error(`${name} failed`);
          return standIn(name);
        },
      })),
    ],
  });
  TestBed.inject(Router).events.subscribe((event) => event instanceof NavigationStart && events.push('navigation'));
  const logged = vi.spyOn(TestBed.inject(LoggerService), 'error');
  const fixture = TestBed.createComponent(StartupComponent);
  return { events, fixture, page: () => fixture.nativeElement as HTMLElement, reload, restart, confirm, logged };
}

/** Runs the start-up steps of a start that is expected to fail, and renders the result. */
async function start(fixture: ComponentFixture<StartupComponent>): Promise<void> {
  fixture.detectChanges();
  const component = fixture.componentInstance;
  // A later service fails only after the first page's frame.
  await vi.waitFor(() => expect(component.startupFailed() || component.migration.failed()).toBe(true), { timeout: 5_000 });
  await fixture.whenStable();
}

let host: FakeHost;
let store: FakeKeyValueStore;

beforeEach(() => {
  host = FakeHost.install();
  store = new FakeKeyValueStore();
});
afterEach(() => host.uninstall());

describe('the bootstrapped client', () => {
  it('holds routing back until the start steps are done and the early services exist, the others follow the first page', async () => {
    stubBreakpoints();
    document.body.innerHTML = '<client-root></client-root>';
    const events: string[] = [];
    const conversion = deferred();

    const app = await bootstrapApplication(StartupComponent, {
      providers: [
        ...appProviders,
        provideLocationMocks(),
        provideTextsAsKeys(),
        provideFakeKeyValueStore(),
        { provide: RELOAD_CLIENT, useValue: vi.fn() },
        {
          provide: LegacyDataMigrationService,
          useValue: { initialize: () => conversion.promise, failed: signal(false), resetFailed: signal(false) },
        },
        ...SERVICES.map(([name, token]) => ({ provide: token, useFactory: () => (events.push(name), standIn(name)) })),
      ],
    });
    onTestFinished(() => app.destroy());
    const router = app.injector.get(Router);
    router.events.subscribe((event) => event instanceof NavigationStart && events.push('navigation'));
    await app.whenStable();
    await new Promise((turn) => setTimeout(turn, 10));

    expect(events).toEqual([]);
    expect(router.navigated).toBe(false);
    expect(document.querySelector('client-root .startup-status')?.textContent).toBe('startup.loading');

    conversion.resolve();
    // The first navigation loads the start page's chunk: slow on a busy machine.
    await vi.waitFor(() => expect(router.navigated).toBe(true), { timeout: 10_000 });
    await app.whenStable();

    // Nobody is logged in: the first navigation is the frame's, to the login, once the early services exist.
    expect(events.slice(0, EARLY_NAMES.length)).toEqual(EARLY_NAMES);
    expect(events.indexOf('navigation')).toBeGreaterThanOrEqual(EARLY_NAMES.length);
    expect(router.url).toMatch(/^\/login/);
    expect(document.querySelector('client-root client-app')).not.toBeNull();
    await vi.waitFor(() => expect(events.filter((event) => event !== 'navigation')).toEqual([...EARLY_NAMES, ...LATER_NAMES]), { timeout: 5_000 });
  }, 30_000);
});

describe('start-up', () => {
  it.each([
    { throwing: 'NetworkStatusService', created: EARLY_NAMES.slice(0, 1), routed: false },
    { throwing: 'FullscreenService', created: EARLY_NAMES, routed: false },
    { throwing: 'KeepAwakeService', created: [...EARLY_NAMES, 'RideStore', 'UnclaimedStreamService', 'KeepAwakeService'], routed: true },
    { throwing: 'DeviceStolenCheckStore', created: [...EARLY_NAMES, ...LATER_NAMES], routed: true },
  ])('stops at $throwing: the services before it stay, none after it, the error view (routed: $routed)', async ({ throwing, created, routed }) => {
    const { events, fixture, page, logged } = setUp({ throwing });

    await start(fixture);

    expect(events.filter((event) => event !== 'navigation')).toEqual(created);
    expect(events.includes('navigation')).toBe(routed);
    expect(fixture.componentInstance.startupFailed()).toBe(true);
    expect(fixture.componentInstance.ready()).toBe(false);
    expect(page().querySelector('.startup-error-title')?.textContent).toBe('startup.migrationErrorTitle');
    expect(page().querySelector('client-app')).toBeNull();
    expect(logged).toHaveBeenCalledWith('StartupComponent', 'start', expect.any(Error));
  });

  it('shows the error view and creates no service when the conversion fails', async () => {
    store.createError = new Error('no storage');
    const { events, fixture, page } = setUp();

    await start(fixture);

    expect(events).toEqual([]);
    expect(fixture.componentInstance.migration.failed()).toBe(true);
    expect(page().querySelector('.startup-error-title')).not.toBeNull();
    expect(page().querySelector('.startup-reset')).not.toBeNull();
  });
});

describe('the start view', () => {
  it.each([
    { stored: { currentUser: { id: 7, lang: 'de' }, customerProfile: { customerId: 3 } }, shown: 'Lokale Daten werden vorbereitet…' },
    { stored: { currentUser: { id: 7, lang: 'en' }, customerProfile: { customerId: 3 } }, shown: 'Preparing local data…' },
    { stored: { currentUser: null }, shown: 'Preparing local data…' },
  ])('speaks the stored user\'s language once it is known ($shown)', async ({ stored, shown }) => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-US');
    onTestFinished(() => void vi.restoreAllMocks());
    for (const [key, value] of Object.entries(stored)) await store.set(key, value);
    TestBed.configureTestingModule({
      providers: [
        provideClientRouter(),
        provideLocationMocks(),
        provideTextsAsKeys({ en: { startup: { loading: 'Preparing local data…' } }, de: { startup: { loading: 'Lokale Daten werden vorbereitet…' } } }),
        provideFakeKeyValueStore(store),
        { provide: RELOAD_CLIENT, useValue: vi.fn() },
        // The conversion never ends, so the start view stays.
        { provide: LegacyDataMigrationService, useValue: { initialize: () => new Promise(() => {}), failed: signal(false), resetFailed: signal(false) } },
      ],
    });
    const fixture = TestBed.createComponent(StartupComponent);
    const users = TestBed.inject(UserStore);
    fixture.detectChanges();
    await vi.waitFor(() => expect(users.initialized() && TestBed.inject(DeviceStore).initialized()).toBe(true));

    await vi.waitFor(async () => {
      await fixture.whenStable();
      fixture.detectChanges();
      expect((fixture.nativeElement as HTMLElement).querySelector('.startup-status')?.textContent).toBe(shown);
    });
  });
});

describe('stores that cannot be read', () => {
  const unreadable = { syncSecret: UNREADABLE_SECRET, serverUrl: 'tamor-sync.test' };
  it.each([
    { what: 'the current user', stored: { currentUser: { id: 7, syncDevice: unreadable }, customerProfile: { customerId: 3 } } },
    { what: 'a known user', stored: { currentUser: null, knownUsers: [{ id: 8, syncDevice: unreadable }] } },
    { what: 'the registration', stored: { preRegisteredSyncDevice: unreadable } },
  ])('offer the reset instead of the frame when $what cannot be decrypted', async ({ stored }) => {
    for (const [key, value] of Object.entries(stored)) await store.set(key, value);
    const { fixture, page, confirm, reload } = setUp();
    confirm.mockResolvedValue(true);

    fixture.detectChanges();
    await vi.waitFor(() => expect(fixture.componentInstance.storesUnreadable()).toBe(true), { timeout: 10_000 });
    await fixture.whenStable();

    expect(page().querySelector('client-app')).toBeNull();
    (page().querySelector('.startup-reset') as HTMLElement).click();
    await vi.waitFor(() => expect(reload).toHaveBeenCalledTimes(1), { timeout: 10_000 });
    expect(store.entries.size).toBe(0);
  });
});

describe('a wipe a former page left unfinished', () => {
  beforeEach(async () => {
    localStorage.setItem('tamorlink-pending-wipe', 'stolen');
    host.files.writeFile('data/3f2a', 'document').writeFile('databases/tamorlink-ownerships.db', 'rows');
    await store.set('currentUser', { id: 7 });
    await store.set('7_3_files', [{ uuid: 'a' }]);
  });
  afterEach(() => localStorage.clear());

  it('is finished before anything is shown: no service, no page, then a fresh start at the root', async () => {
    const { events, fixture, page, restart } = setUp();

    fixture.detectChanges();
    await vi.waitFor(() => expect(restart).toHaveBeenCalledOnce());
    await fixture.whenStable();

    expect(events).toEqual([]);
    expect(page().querySelector('client-app')).toBeNull();
    expect(host.files.list()).toEqual([]);
    expect(store.entries.size).toBe(0);
    expect(localStorage.getItem('tamorlink-pending-wipe')).toBeNull();
  });

  it('shows the error view, and stays noted for the next start, when a deletion fails again', async () => {
    host.fail('plugin:fs|remove', 'failed to remove path: x with error: Device or resource busy', (args) => args['path'] === 'data');
    const { events, fixture, page, restart, logged } = setUp();

    await start(fixture);

    expect([events, restart.mock.calls.length]).toEqual([[], 0]);
    expect(page().querySelector('.startup-error-title')).not.toBeNull();
    expect(page().querySelector('client-app')).toBeNull();
    expect(localStorage.getItem('tamorlink-pending-wipe')).toBe('stolen');
    expect(logged).toHaveBeenCalledWith('DeviceWipeService', 'The wipe stopped at the step "files".', expect.anything());
  });
});

describe('reset of local data', () => {
  // A failing service leaves the error view up while storage and files still work.
  async function errorView(confirmed: boolean) {
    host.files.writeFile('data/3f2a', 'document').writeFile('databases/tamorlink-ownerships.db', 'rows');
    await store.set('deviceId', 'device-1');
    await store.set('17_4_files', [{ uuid: 'a' }]);
    const setup = setUp({ throwing: 'CloseAppService' });
    setup.confirm.mockResolvedValue(confirmed);
    await start(setup.fixture);
    return setup;
  }

  async function clickReset(setup: Setup): Promise<void> {
    (setup.page().querySelector('.startup-reset') as HTMLElement).click();
    expect(setup.fixture.componentInstance.resetPending()).toBe(true);
    await vi.waitFor(() => expect(setup.fixture.componentInstance.resetPending()).toBe(false));
    await setup.fixture.whenStable();
  }

  it('does nothing when the user cancels', async () => {
    const setup = await errorView(false);

    await clickReset(setup);

    expect(setup.confirm).toHaveBeenCalledExactlyOnceWith('startup.resetConfirmation', 'startup.resetButton');
    expect(host.files.list()).toEqual(['data/', 'data/3f2a', 'databases/', 'databases/tamorlink-ownerships.db']);
    expect([...store.entries.keys()]).toEqual(['deviceId', '17_4_files']);
    expect(setup.reload).not.toHaveBeenCalled();
    expect(setup.fixture.componentInstance.resetPending()).toBe(false);
    expect(setup.fixture.componentInstance.resetFailed()).toBe(false);
    expect(setup.page().querySelector('.startup-reset')?.hasAttribute('disabled')).toBe(false);
  });

  it('keeps the error view and does not reload when the files cannot all be deleted', async () => {
    host.fail('plugin:fs|remove', 'failed to remove path: x with error: Device or resource busy', (args) => args['path'] === 'data');
    const setup = await errorView(true);

    await clickReset(setup);

    expect(setup.reload).not.toHaveBeenCalled();
    // The ownership database goes first, before the folder's entries that failed.
    expect(host.files.list()).toEqual(['data/', 'data/3f2a', 'databases/']);
    expect(store.entries.size).toBe(0);
    expect(setup.fixture.componentInstance.resetFailed()).toBe(true);
    expect(setup.page().querySelector('.startup-reset-error')?.textContent).toBe('startup.resetError');
    expect(setup.logged).toHaveBeenCalledWith('StartupComponent', 'resetLocalData', expect.any(AggregateError));
  });

  it('deletes every file and key and then reloads once', async () => {
    const setup = await errorView(true);

    await clickReset(setup);

    expect(host.files.list()).toEqual([]);
    expect(host.files.rootExists()).toBe(true);
    expect(store.entries.size).toBe(0);
    expect(setup.reload).toHaveBeenCalledTimes(1);
    expect(setup.page().querySelector('.startup-reset-error')).toBeNull();
  });

  it('ignores a second click while a reset is pending', async () => {
    const setup = await errorView(true);
    const answer = deferred();
    setup.confirm.mockReturnValue(answer.promise.then(() => true));

    const first = setup.fixture.componentInstance.resetLocalData();
    await setup.fixture.componentInstance.resetLocalData();
    answer.resolve();
    await first;

    expect(setup.confirm).toHaveBeenCalledTimes(1);
    expect(setup.reload).toHaveBeenCalledTimes(1);
  });
});
