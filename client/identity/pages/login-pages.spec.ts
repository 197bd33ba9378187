import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { RouterTestingHarness } from '@angular/router/testing';
import { provideIonicAngular } from '../../core/ionic/ionic';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { registerAppIcons } from '../../core/icons/app-icons';
import { LoggerService } from '../../core/logging/logger.service';
import { SupportRequestService } from '../support-mode/support-request.service';
import { UserDataCleanupService } from '../user-cleanup/user-data-cleanup.service';
import type { User } from '../../core/user/user';
import { UserStore } from '../../core/user/user.store';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { PageHeaderComponent } from '../../ui-components/page-header/page-header.component';
import { LoginService, ServerNotReachedError, UnexpectedServerReplyError } from '../login.service';
import { LoginPageComponent } from './login-page/login-page.component';
import { LoginRoutes } from './login.routes';
import type { UserProfileEntry } from '../user-cleanup/user-data-cleanup.service';
import { enterInField } from '../../testing/enter-in-field';

@Component({ selector: 'tamorlink-ui-components-page-header', template: '<ng-content />' })
class FakePageHeader {}

const ann: User = { id: 11, name: 'Ann Lee', email: 'ann@tamor-sync.test' };
const bob: User = { id: 12, name: 'Bob', email: 'bob@tamor-sync.test' };

interface Setup {
  harness: RouterTestingHarness;
  router: Router;
  registered: ReturnType<typeof signal<boolean>>;
  registerDevice: ReturnType<typeof vi.fn>;
  doLogin: ReturnType<typeof vi.fn>;
  errors: unknown[][];
  page: () => HTMLElement;
  settle: () => Promise<void>;
}

async function setUp({
  registered = false,
  knownUsers = [] as User[],
  entries = [] as UserProfileEntry[],
  unusableServer = undefined as string | undefined,
} = {}): Promise<Setup> {
  const state = { registered: signal(registered), registerDevice: vi.fn(), doLogin: vi.fn() };
  const errors: unknown[][] = [];
  registerAppIcons();
  TestBed.configureTestingModule({
    providers: [
      provideRouter([{ path: 'login', children: LoginRoutes }]),
      provideIonicAngular({ mode: 'md', animated: false, useSetInputAPI: true }),
      // One real text, to see the date go into its placeholder.
      provideTextsAsKeys({ en: { loginForm: { userSelect: { deletionNotice: 'Deleted on {{date}}.' } } } }),
      {
        provide: LoginService,
        useValue: {
          syncDeviceRegistered: state.registered,
          unusableRegistrationServer: signal(unusableServer),
          registerDevice: state.registerDevice,
          doLogin: state.doLogin,
        },
      },
      { provide: UserStore, useValue: { hasKnownUsers: signal(knownUsers.length > 0), knownUsers: signal(new Map(knownUsers.map((u) => [u.id, u]))) } },
      { provide: UserDataCleanupService, useValue: { cleanupInactiveUsers: async () => entries } },
      {
        provide: SupportRequestService,
        useValue: { configured: true, supportModeActive: signal(false), supportRequestPending: signal(false) },
      },
      { provide: LoggerService, useValue: { error: (...args: unknown[]) => errors.push(args), debug() {}, info() {}, warn() {}, log() {} } },
    ],
  });
  TestBed.overrideComponent(LoginPageComponent, { remove: { imports: [PageHeaderComponent] }, add: { imports: [FakePageHeader] } });
  const harness = await RouterTestingHarness.create();
  const router = TestBed.inject(Router);
  const settle = async () => {
    for (let i = 0; i < 5; i++) {
      harness.detectChanges();
      await harness.fixture.whenStable();
    }
  };
  await harness.navigateByUrl('/login');
  await settle();
  return { harness, router, ...state, errors, page: () => harness.routeNativeElement!, settle };
}

function type(page: HTMLElement, name: string, value: string): void {
  const input = page.querySelector(`ion-input[data-field="${name}"]`) as HTMLElement & { value: string };
  input.value = value;
  input.dispatchEvent(new CustomEvent('ionInput', { detail: { value } }));
}

const fieldValue = (page: HTMLElement, name: string) => (page.querySelector(`ion-input[data-field="${name}"]`) as HTMLElement & { value: string }).value;
const submit = (page: HTMLElement) => enterInField(page);
const alert = (page: HTMLElement) => page.querySelector('tamorlink-ui-components-alert-box');

describe('the login page picks the step from the stored state', () => {
  const cases: [string, { registered: boolean; knownUsers: User[]; unusableServer?: string }, string][] = [
    ['no registration', { registered: false, knownUsers: [] }, '/login/server'],
    ['a registration, nobody known', { registered: true, knownUsers: [] }, '/login/user'],
    ['a registration and known users', { registered: true, knownUsers: [ann] }, '/login/selection'],
    ['a registration that cannot be used, with known users', { registered: false, knownUsers: [ann], unusableServer: 'host.test:8443' }, '/login/server'],
  ];
  it.each(cases)('%s', async (_, given, url) => {
    const { router, page } = await setUp(given);
    expect(router.url).toBe(url);
    // Why the registration is asked for again stands above the form, only when that is the case.
    const note = page().querySelector('tamorlink-ui-components-alert-box.unusable-registration');
    expect(note?.textContent?.includes('loginForm.serverLogin.registrationUnusable') ?? false).toBe(given.unusableServer !== undefined);
    // Wordmark, support note and switch stand on every step.
    expect(page().querySelector('img.wordmark')?.getAttribute('src')).toBe('assets/images/Link-Text_schwarz.svg');
    expect(page().querySelector('.support-mode-note')?.textContent).toContain('loginForm.supportModeNote');
    const toggle = page().querySelector('tq-supp-support-mode-activation-button ion-toggle');
    expect(toggle?.textContent).toContain('loginForm.supportModeLabel');
    expect(toggle?.querySelector('.footnote-marker')).not.toBeNull();
  });

  it('moves on to the user login once the registration is stored', async () => {
    const { router, registered, settle } = await setUp();
    registered.set(true);
    await settle();
    expect(router.url).toBe('/login/user');
  });
});

describe('the server registration and the user login', () => {
  const steps = [
    {
      step: 'server registration',
      registered: false,
      values: { server: ' sync.tamor-sync.test ', registrationPassword: 'reg' },
      call: 'registerDevice' as const,
      alertTitle: 'loginForm.serverLogin.errorTitle',
      alertDescription: 'loginForm.serverLogin.errorMessage',
      log: ['ServerLoginComponent', 'Login failed'],
    },
    {
      step: 'user login',
      registered: true,
      values: { email: 'ann@tamor-sync.test', password: 'secret' },
      call: 'doLogin' as const,
      alertTitle: 'loginForm.userLogin.errorTitle',
      alertDescription: 'loginForm.userLogin.errorMessage',
      log: ['UserLoginComponent', 'User login failed'],
    },
  ];

  describe.each(steps)('$step', ({ registered, values, call, alertTitle, alertDescription, log }) => {
    let setup: Setup;
    beforeEach(async () => {
      setup = await setUp({ registered });
      for (const [name, value] of Object.entries(values)) type(setup.page(), name, value);
      await setup.settle();
    });

    it('hands the typed values over as typed and shows no alert on success', async () => {
      setup[call].mockResolvedValue(undefined);
      submit(setup.page());
      await setup.settle();
      expect(setup[call]).toHaveBeenCalledExactlyOnceWith(...Object.values(values));
      expect(alert(setup.page())).toBeNull();
      expect(setup.errors).toEqual([]);
    });

    it('shows the alert after a failure, keeps the typed values, and logs the reason only', async () => {
      const reason = new Error('refused');
      setup[call].mockRejectedValue(reason);
      submit(setup.page());
      await setup.settle();

      const box = alert(setup.page()) as (HTMLElement & Record<string, unknown>) | null;
      expect(box).not.toBeNull();
      expect(box!.textContent).toContain(alertTitle);
      expect(box!.textContent).toContain(alertDescription);
      expect(box!.textContent).not.toContain('refused');
      expect(Object.keys(values).map((name) => fieldValue(setup.page(), name))).toEqual(Object.values(values));
      expect(setup.errors).toEqual([[...log, reason]]);
    });

    it.each([
      { name: 'the server was not reached', reason: new ServerNotReachedError('Could not resolve host: sync.tamor-sync.test'), text: 'loginForm.serverNotReached' },
      { name: 'the server answered unexpectedly', reason: new UnexpectedServerReplyError(new SyntaxError('Unexpected token <')), text: 'loginForm.unexpectedReply' },
    ])('does not blame the credentials when $name', async ({ reason, text: expected }) => {
      setup[call].mockRejectedValue(reason);
      submit(setup.page());
      await setup.settle();

      const text = alert(setup.page())?.textContent ?? '';
      expect([text.includes(alertTitle), text.includes(expected), text.includes(alertDescription)]).toEqual([true, true, false]);
      expect(setup.errors).toEqual([[...log, reason]]);
    });

    it('takes the alert away when it is closed and when the form is sent again', async () => {
      setup[call].mockRejectedValue(new Error('refused'));
      submit(setup.page());
      await setup.settle();
      (setup.page().querySelector('tamorlink-ui-components-alert-box .alert-box-close') as HTMLElement).click();
      await setup.settle();
      expect(alert(setup.page())).toBeNull();

      submit(setup.page());
      await setup.settle();
      expect(alert(setup.page())).not.toBeNull();
      let finish!: () => void;
      setup[call].mockReturnValue(new Promise<void>((done) => (finish = done)));
      submit(setup.page());
      await setup.settle();
      expect(alert(setup.page())).toBeNull();
      finish();
    });
  });
});

describe('the server address while typing', () => {
  const submitButton = (page: HTMLElement) => page.querySelector('ion-button.login-submit') as HTMLElement & { disabled: boolean };
  it.each([
    { typed: 'sync.tamor-sync.test', note: false, enabled: true },
    { typed: '  sync.tamor-sync.test ', note: false, enabled: true },
    { typed: 'https://sync.tamor-sync.test', note: true, enabled: false },
    { typed: 'sync.tamor-sync.test:8443', note: true, enabled: false },
    { typed: 'sync.tamor-sync.test/backend', note: true, enabled: false },
    { typed: 'anna@sync.tamor-sync.test', note: true, enabled: false },
    { typed: '', note: false, enabled: false },
  ])('"$typed": host-name note $note, button enabled $enabled', async ({ typed, note, enabled }) => {
    const { page, settle } = await setUp();
    type(page(), 'registrationPassword', 'reg');
    type(page(), 'server', typed);
    await settle();

    const shown = page().querySelector('[data-error-for="server"]')?.textContent?.trim();
    expect([shown === 'loginForm.formErrors.requireHostName', submitButton(page()).disabled]).toEqual([note, !enabled]);
  });
});

describe('the way back from the user login', () => {
  it.each([
    { name: 'known users, a new profile', knownUsers: [ann], url: '/login/user?email=', back: true },
    { name: 'known users, a chosen profile', knownUsers: [ann], url: '/login/user?email=ann@tamor-sync.test', back: true },
    { name: 'known users, the profile choice', knownUsers: [ann], url: '/login/selection', back: false },
    { name: 'nobody known', knownUsers: [], url: '/login/user', back: false },
  ])('$name: back $back', async ({ knownUsers, url, back }) => {
    const { harness, router, settle } = await setUp({ registered: true, knownUsers });
    await router.navigateByUrl(url);
    await settle();
    const page = harness.fixture.debugElement.query((node) => node.componentInstance instanceof LoginPageComponent).componentInstance as LoginPageComponent;

    expect(page.showBackToProfiles()).toBe(back);
    if (!back) return;
    page.backToProfiles();
    await settle();
    expect(router.url).toBe('/login/selection');
  });
});

describe('the profile choice', () => {
  const in10Days = new Date(2030, 0, 5, 9, 30);
  const entries: UserProfileEntry[] = [
    { user: ann, deletionDate: in10Days, showDeletionWarning: true },
    { user: bob, deletionDate: new Date(2030, 5, 1), showDeletionWarning: false },
  ];

  it('lists the known users in order with initials, a deletion notice only when due, and "New profile" last', async () => {
    const { page } = await setUp({ registered: true, knownUsers: [ann, bob], entries });
    const rows = [...page().querySelectorAll('client-pages-user-selection-list-item')].map((row) => ({
      initials: row.querySelector('.initials')?.textContent?.trim(),
      label: row.querySelector('.initials')?.getAttribute('aria-label'),
      name: row.querySelector('.profile-name')?.textContent?.trim(),
      email: row.querySelector('.profile-email')?.textContent?.trim(),
      notice: row.querySelector('.deletion-notice')?.textContent?.trim(),
    }));
    expect(rows).toEqual([
      { initials: 'AL', label: 'Ann Lee', name: 'Ann Lee', email: 'ann@tamor-sync.test', notice: 'Deleted on 05.01.2030.' },
      { initials: 'B', label: 'Bob', name: 'Bob', email: 'bob@tamor-sync.test', notice: undefined },
      { initials: undefined, label: undefined, name: 'login.newProfile', email: undefined, notice: undefined },
    ]);
  });

  const choices: [string, number, string, string][] = [
    ['a known profile opens the user login with its address', 0, '/login/user?email=ann@tamor-sync.test', 'ann@tamor-sync.test'],
    ['"New profile" opens an empty user login', 2, '/login/user?email=', ''],
  ];
  it.each(choices)('%s', async (_, row, url, email) => {
    const { router, page, settle } = await setUp({ registered: true, knownUsers: [ann, bob], entries });
    (page().querySelectorAll('client-pages-user-selection-list-item ion-item')[row] as HTMLElement).click();
    await settle();
    expect(router.url).toBe(url);
    expect([fieldValue(page(), 'email'), fieldValue(page(), 'password')]).toEqual([email, '']);
  });
});
