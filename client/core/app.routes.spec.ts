import { Type } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Title } from '@angular/platform-browser';
import { Router, TitleStrategy, provideRouter } from '@angular/router';
import { RouterTestingHarness } from '@angular/router/testing';
import { provideIonicAngular } from './ionic/ionic';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { FakeHost } from '../testing/fake-host';
import { provideFakeKeyValueStore } from '../testing/fake-key-value-store';
import { provideTextsAsKeys } from '../testing/texts-as-keys';
import { routes } from './app.routes';
import { RouteTitleStrategy } from './frame/route-title.strategy';
import { registerAppIcons } from './icons/app-icons';
import { InitialSynchronizationPage } from '../sync/initial-synchronization.page';
import { SyncReportsPage } from '../sync/reports/sync-reports.page';
import { HomePageComponent } from '../documents/home/home-page.component';
import { DocumentsPageComponent } from '../documents/page/documents-page.component';
import { SubscribeKnowledgePage } from '../documents/knowledge/subscribe-knowledge.page';
import { TrackRidePage } from '../geolocation/track-ride.page';
import { DriveAdvisoryPage } from '../drive/advisory/page/drive-advisory.page';
import { DigitalOrderQxbPage } from '../drive/qxb/digital-order-qxb.page';
import { DigitalOrderVelbPage } from '../drive/velb/page/digital-order-velb.page';
import { FormsPageComponent } from '../forms/page/forms-page.component';
import { RailwayKnowledgePage } from '../railway-knowledge/frame/railway-knowledge.page';

async function setUp() {
  TestBed.configureTestingModule({
    providers: [
      provideRouter(routes),
      // Pages open their dialogs through the kit's controllers, as in the program.
      provideIonicAngular({ mode: 'md', animated: false }),
      provideTextsAsKeys(),
      provideFakeKeyValueStore(),
      { provide: TitleStrategy, useClass: RouteTitleStrategy },
    ],
  });
  TestBed.inject(Title).setTitle('Client');
  return { harness: await RouterTestingHarness.create(), router: TestBed.inject(Router), title: TestBed.inject(Title) };
}

// The pages' headers show icons and follow the palette, which asks for the system's preference.
// The pages' stores reach the host.
let host: FakeHost;
beforeEach(() => {
  host = FakeHost.install();
  registerAppIcons();
  vi.stubGlobal('matchMedia', () => ({ matches: false, addEventListener: () => {}, removeEventListener: () => {} }));
  // The forms page's header measures itself; the test DOM has no observer of sizes.
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
});
afterEach(() => {
  vi.unstubAllGlobals();
  host.uninstall();
});

describe('the route table', () => {
  // Login and settings belong to their own subsystems; these are the frame's own targets.
  it.each([
    ['/', '/home', 'Home', HomePageComponent],
    ['/no/such/page', '/home', 'Home', HomePageComponent],
    ['/home', '/home', 'Home', HomePageComponent],
    ['/documents', '/documents', 'Documents', DocumentsPageComponent],
    ['/documents/dailyla', '/documents/dailyla', 'Documents', DocumentsPageComponent],
    ['/documents/dailyla/f-1', '/documents/dailyla/f-1', 'Documents', DocumentsPageComponent],
    ['/documents/dailyla/f-1/more', '/home', 'Home', HomePageComponent],
    ['/track-ride', '/track-ride', 'Track ride', TrackRidePage],
    ['/forms', '/forms', 'Forms', FormsPageComponent],
    ['/settings/sync-reports', '/settings/sync-reports', 'Client', SyncReportsPage],
    ['/settings/subscribe-knowledge', '/settings/subscribe-knowledge', 'Client', SubscribeKnowledgePage],
    ['/railway-knowledge', '/railway-knowledge/route-knowledge', 'Client', RailwayKnowledgePage],
    ['/digital-order-qxb', '/digital-order-qxb', 'Client', DigitalOrderQxbPage],
    ['/digital-order-velb', '/digital-order-velb', 'Client', DigitalOrderVelbPage],
    ['/drive-advisory', '/drive-advisory', 'Client', DriveAdvisoryPage],
    // Exists only while WebDriver drives the program.
    ['/automation/map', '/home', 'Home', HomePageComponent],
  ] as [string, string, string, Type<unknown>][])('%s ends at %s titled "%s"', async (url, shown, documentTitle, page) => {
    const { harness, router, title } = await setUp();

    await harness.navigateByUrl(url, page);

    expect(router.url).toBe(shown);
    expect(title.getTitle()).toBe(documentTitle);
    // The first visit of a large page (the reports page holds the viewers) takes a while on a busy machine.
  }, 15_000);

  it('gives the synchronisation reports their own route before the settings table', async () => {
    const { harness, router } = await setUp();

    await harness.navigateByUrl('/settings/sync-reports', SyncReportsPage);

    expect(router.routerState.snapshot.root.firstChild?.routeConfig?.path).toBe('settings/sync-reports');
  });

  it('shows the first synchronisation without the side menu, and the menu again after it', async () => {
    const { harness, title } = await setUp();

    await harness.navigateByUrl('/initial-sync', InitialSynchronizationPage);
    expect(title.getTitle()).toBe('Initial Sync');
    expect(document.body.classList).toContain('menu-hidden');

    await harness.navigateByUrl('/home');
    expect(document.body.classList).not.toContain('menu-hidden');
  });
});
