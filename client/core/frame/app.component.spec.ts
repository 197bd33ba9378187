import { Location } from '@angular/common';
import { SpyLocation, provideLocationMocks } from '@angular/common/testing';
import { Component, Input, signal } from '@angular/core';
import { ComponentFixture, TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { provideIonicAngular } from '../ionic/ionic';
import { TranslocoService } from '@jsverse/transloco';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { SideMenuComponent } from '../side-menu/side-menu.component';
import { ConfigurationStore } from '../configuration/configuration.store';
import { DriveAdvisoryBottomBarComponent } from '../../drive/advisory/bottom-bar/drive-advisory-bottom-bar.component';
import { DriveStore } from '../../drive/drive.store';
import { DigitalOrderVelbStatusBarComponent } from '../../drive/velb/status-bar/digital-order-velb-status-bar.component';
import { SearchStore } from '../../documents/search/search.store';
import { TickerMessageStore } from '../ticker/ticker-message.store';
import type { User } from '../user/user';
import type { UserProfile } from '../user/user-profile';
import { UserStore } from '../user/user.store';
import { TickerComponent } from '../../ui-components/ticker/ticker.component';
import { AppComponent } from './app.component';
import { StoresLoadingService } from './stores-loading.service';

@Component({ selector: 'tamorlink-ui-components-side-menu', template: '' })
class FakeSideMenu {}

@Component({ selector: 'tamorlink-ui-components-digital-order-velb-status-bar', template: '' })
class FakeVelbStatusBar {}

@Component({ selector: 'tamorlink-ui-components-drive-advisory-bottom-bar', template: '' })
class FakeAdvisoryBar {}

@Component({ selector: 'tamorlink-ui-components-ticker', template: '{{ messages.join(" | ") }}' })
class FakeTicker {
  @Input({ required: true }) messages!: readonly string[];
}

@Component({ template: '<p class="page">page</p>' })
class Page {}

const synced: User = { id: 7, syncDevice: { syncSecret: 's', lastSyncTime: new Date('2026-03-01T08:00:00Z') } };
const neverSynced: User = { id: 7, syncDevice: { syncSecret: 's' } };
const profile: UserProfile = { userId: 7, customerId: 3 };

interface Frame {
  fixture: ComponentFixture<AppComponent>;
  element: HTMLElement;
  location: SpyLocation;
  loading: ReturnType<typeof signal<boolean>>;
  currentUser: ReturnType<typeof signal<User | null>>;
  userProfile: ReturnType<typeof signal<UserProfile | null>>;
  messages: ReturnType<typeof signal<readonly string[] | undefined>>;
  velb: ReturnType<typeof signal<boolean>>;
  advisory: ReturnType<typeof signal<boolean>>;
  settle: () => Promise<void>;
}

/** A frame at `url` whose stores say what the test sets; the side menu and ticker are stand-ins. */
async function frameAt(url: string, { user = null as User | null, withProfile = false, loading = false } = {}): Promise<Frame> {
  const state = {
    loading: signal(loading),
    currentUser: signal<User | null>(user),
    userProfile: signal<UserProfile | null>(withProfile ? profile : null),
    messages: signal<readonly string[] | undefined>(undefined),
    velb: signal(false),
    advisory: signal(false),
  };
  TestBed.configureTestingModule({
    providers: [
      provideRouter([
        { path: '', pathMatch: 'full', redirectTo: 'home' },
        { path: 'login', children: [{ path: '', component: Page }, { path: 'user', component: Page }] },
        { path: 'home', component: Page },
        { path: 'initial-sync', component: Page },
        { path: 'documents/:pageUid', component: Page },
      ]),
      provideLocationMocks(),
      provideIonicAngular({ mode: 'md', animated: false }),
      provideTextsAsKeys(),
      provideRecordingLogger(new RecordingLogger()),
      { provide: StoresLoadingService, useValue: { loading: state.loading } },
      { provide: UserStore, useValue: { currentUser: state.currentUser, userProfile: state.userProfile } },
      { provide: TickerMessageStore, useValue: { messages: state.messages } },
      {
        provide: DriveStore,
        useValue: {
          runningDigitalOrderVelb: state.velb,
          runningDriveAdvisory: state.advisory,
          runningDigitalOrderQxb: signal(false),
          digitalOrderQxbPosition: signal(null),
          splitAreaDragging: signal(false),
        },
      },
      { provide: ConfigurationStore, useValue: { qxbDigitalOrderUrl: signal(undefined) } },
      { provide: SearchStore, useValue: { visible: signal(false) } },
    ],
  });
  TestBed.overrideComponent(AppComponent, {
    remove: { imports: [SideMenuComponent, TickerComponent, DigitalOrderVelbStatusBarComponent, DriveAdvisoryBottomBarComponent] },
    add: { imports: [FakeSideMenu, FakeTicker, FakeVelbStatusBar, FakeAdvisoryBar] },
  });
  // The router's first navigation has happened before the frame exists.
  await TestBed.inject(Router).navigateByUrl(url);
  const location = TestBed.inject(Location) as SpyLocation;
  location.urlChanges = [];
  const fixture = TestBed.createComponent(AppComponent);
  const settle = async () => {
    await fixture.whenStable();
    fixture.detectChanges();
  };
  await settle();
  return { ...state, fixture, element: fixture.nativeElement as HTMLElement, location, settle };
}

// The frame's own body classes; Ionic marks the body too while one of its overlays is open.
const frameClasses = () => [...document.body.classList].filter((name) => name !== 'backdrop-no-scroll').sort();

beforeEach(() => {
  // The split pane asks for its breakpoint; a narrow window keeps the menu an overlay.
  vi.stubGlobal('matchMedia', () => ({ matches: false, addListener: () => {}, removeListener: () => {} }));
});
afterEach(() => {
  vi.unstubAllGlobals();
  document.documentElement.removeAttribute('app-lang');
});

describe('the frame navigation', () => {
  // Every move replaces the history entry; a target that is already shown needs no move.
  it.each([
    { name: 'no user at a page', url: '/documents/dailyla', user: null, withProfile: false, shown: '/login', changes: ['replace: /login'] },
    { name: 'a synchronised user at a page', url: '/documents/dailyla', user: synced, withProfile: true, shown: '/documents/dailyla', changes: [] },
    { name: 'a synchronised user at the root', url: '/', user: synced, withProfile: true, shown: '/home', changes: [] },
    { name: 'a synchronised user at a login page', url: '/login/user', user: synced, withProfile: true, shown: '/home', changes: ['replace: /home'] },
    { name: 'a user who never synchronised', url: '/home', user: neverSynced, withProfile: true, shown: '/initial-sync', changes: ['replace: /initial-sync'] },
    { name: 'a user without a customer profile', url: '/login/user', user: synced, withProfile: false, shown: '/login/user', changes: [] },
  ])('$name: $shown', async ({ url, user, withProfile, shown, changes }) => {
    const frame = await frameAt(url, { user, withProfile });

    expect(frame.location.path()).toBe(shown);
    expect(frame.location.urlChanges).toEqual(changes);
  });

  it('waits for the stores, then follows the user through the first synchronisation to logging out', async () => {
    const frame = await frameAt('/documents/dailyla', { user: neverSynced, withProfile: true, loading: true });
    expect(frame.element.querySelector('client-loading h2')?.textContent).toBe('Loading...');
    expect(frame.element.querySelector('ion-router-outlet')).toBeNull();
    expect(frame.location.urlChanges).toEqual([]);

    frame.loading.set(false);
    await frame.settle();
    expect(frame.location.path()).toBe('/initial-sync');

    frame.currentUser.set(synced);
    await frame.settle();
    expect(frame.location.path()).toBe('/home');

    frame.currentUser.set(null);
    frame.userProfile.set(null);
    await frame.settle();
    expect(frame.location.urlChanges).toEqual(['replace: /initial-sync', 'replace: /home', 'replace: /login']);
  });
});

describe('the frame layout', () => {
  it.each([
    { name: 'a user without a customer profile yet, on the login', url: '/login/user', user: synced, withProfile: false, menu: false },
    { name: 'a user on the first synchronisation', url: '/initial-sync', user: neverSynced, withProfile: true, menu: false },
    { name: 'a synchronised user at home', url: '/home', user: synced, withProfile: true, menu: true },
  ])('side menu for $name: $menu', async ({ url, user, withProfile, menu }) => {
    const frame = await frameAt(url, { user, withProfile });

    expect(!!frame.element.querySelector('tamorlink-ui-components-side-menu')).toBe(menu);
  });

  it('shows the side menu only while a user is logged in', async () => {
    const frame = await frameAt('/home', { user: synced, withProfile: true });
    expect(frame.element.querySelector('ion-split-pane tamorlink-ui-components-side-menu')).not.toBeNull();
    expect(frame.element.querySelector('#main-split-pane-content .router-outlet-wrapper ion-router-outlet')).not.toBeNull();

    frame.currentUser.set(null);
    await frame.settle();
    expect(frame.element.querySelector('tamorlink-ui-components-side-menu')).toBeNull();
  });

  it('shows the ticker and the drive bars while they have something to show, with their body classes', async () => {
    const frame = await frameAt('/home', { user: synced, withProfile: true });
    const shown = () => ({
      ticker: frame.element.querySelector('#main-split-pane-content tamorlink-ui-components-ticker')?.textContent ?? null,
      velb: frame.element.querySelector('#main-split-pane-content tamorlink-ui-components-digital-order-velb-status-bar') !== null,
      advisory: frame.element.querySelector('ion-app > tamorlink-ui-components-drive-advisory-bottom-bar') !== null,
      qxb: frame.element.querySelector('ion-app > tamorlink-ui-components-digital-order-qxb-iframe') !== null,
      classes: frameClasses(),
    });
    expect(shown()).toEqual({ ticker: null, velb: false, advisory: false, qxb: true, classes: [] });

    frame.messages.set(['Track 4 closed', 'New timetable']);
    await frame.settle();
    expect(shown()).toEqual({
      ticker: 'Track 4 closed | New timetable',
      velb: false,
      advisory: false,
      qxb: true,
      classes: ['no-content-bottom-safe-area', 'ticker-or-advisory-active'],
    });

    frame.messages.set(undefined);
    frame.velb.set(true);
    frame.advisory.set(true);
    await frame.settle();
    expect(shown()).toEqual({
      ticker: null,
      velb: true,
      advisory: true,
      qxb: true,
      classes: ['advisory-active', 'no-bottom-safe-area', 'no-content-bottom-safe-area', 'ticker-or-advisory-active'],
    });

    frame.fixture.destroy();
    expect(frameClasses()).toEqual([]);
  });

  it('keeps the language attributes on the active language', async () => {
    const frame = await frameAt('/home');
    const attributes = () => [document.documentElement.getAttribute('lang'), document.documentElement.getAttribute('app-lang')];
    expect(attributes()).toEqual(['en', 'en']);

    TestBed.inject(TranslocoService).setActiveLang('de');
    await frame.settle();
    expect(attributes()).toEqual(['de', 'de']);
  });
});
