import { Component, Type, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { describe, expect, it, vi } from 'vitest';

import { MenuBadgeState } from '../../identity/predefined-pages';
import type { MenuItem } from '../../ui-components/side-menu-model/menu-item';
import { MenuItemStore } from '../../ui-components/side-menu-model/menu-item.store';
import type { MenuItemGroup } from '../../ui-components/side-menu-model/menu-item';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { registerAppIcons } from '../icons/app-icons';
import { DriveStore } from '../../drive/drive.store';
import { SearchStore } from '../../documents/search/search.store';
import { UserStore } from '../user/user.store';
import { SideMenuFooterComponent } from './side-menu-footer.component';
import { SideMenuHeaderComponent } from './side-menu-header.component';
import { SideMenuItemComponent } from './side-menu-item.component';
import { SideMenuItemsComponent } from './side-menu-items.component';
import { MenuMode, SideMenuService } from './side-menu.service';

@Component({ template: '' })
class BlankPage {}

// Named icons render from the registry instead of being fetched.
registerAppIcons();

function setUp(url = '/home') {
  const mode = signal<MenuMode>('collapsed');
  const menu = { mode, setMode: vi.fn((next: MenuMode) => mode.set(next)) };
  const search = { toggleVisibility: vi.fn(), closeAndClearSearch: vi.fn() };
  const drive = {
    runningDigitalOrderQxb: signal(false),
    runningDigitalOrderVelb: signal(false),
    runningDriveAdvisory: signal(false),
    rideRunning: signal(false),
  };
  const groups = signal<MenuItemGroup[]>([]);
  const currentUser = signal<{ id: number; email?: string; syncGroupName?: string } | null>(null);
  TestBed.configureTestingModule({
    providers: [
      provideRouter([{ path: '**', component: BlankPage }]),
      provideTextsAsKeys({ en: { sideMenu: { entries: { homePage: 'Home page', view: 'Quick Access' }, loggedInAs: 'Logged in as' } } }),
      { provide: SideMenuService, useValue: menu },
      { provide: SearchStore, useValue: search },
      { provide: DriveStore, useValue: drive },
      { provide: MenuItemStore, useValue: { menuItemGroups: groups } },
      { provide: UserStore, useValue: { currentUser } },
    ],
  });
  const navigate = async (to: string) => {
    await TestBed.inject(Router).navigateByUrl(to);
  };
  return { menu, mode, search, drive, groups, currentUser, navigate: navigate, start: () => navigate(url) };
}

async function render<T>(component: Type<T>, inputs: Record<string, unknown> = {}) {
  const fixture = TestBed.createComponent(component);
  for (const [name, value] of Object.entries(inputs)) fixture.componentRef.setInput(name, value);
  await fixture.whenStable();
  const el = fixture.nativeElement as HTMLElement;
  const update = async () => {
    fixture.detectChanges();
    await fixture.whenStable();
  };
  return { fixture, el, update };
}

const entry = (overrides: Partial<MenuItem> = {}): MenuItem => ({
  title: 'To confirm',
  icon: '/assets/k3v3-icons-colourable/confirmations-outline.svg',
  externalIcon: true,
  url: '/documents/confirmations-page',
  ...overrides,
});

/** What an entry shows, as text: selection, marker, title, count, badge, collapsed dot. */
function describeEntry(el: HTMLElement) {
  const item = el.querySelector('ion-item')!;
  return {
    selected: item.classList.contains('selected'),
    warning: item.classList.contains('warning'),
    running: !!el.querySelector('.running-work-marker'),
    title: el.querySelector('ion-label')?.textContent?.trim(),
    count: el.querySelector('.new-items')?.textContent?.trim(),
    badge: el.querySelector('.badge-dot.red') ? 'red' : el.querySelector('.badge-dot.blue') ? 'blue' : el.querySelector('.badge-warning') ? '!' : null,
    collapsedDot: !!el.querySelector('.collapsed-red-dot'),
  };
}

describe('side-menu entry', () => {
  it.each<[string, Partial<MenuItem>, MenuMode, Partial<ReturnType<typeof describeEntry>>]>([
    ['a plain entry', {}, 'expanded', { count: undefined, badge: null, collapsedDot: false, warning: false }],
    ['open confirmations, expanded', { newItems: 3, state: MenuBadgeState.RED }, 'expanded', { count: '3', badge: 'red', collapsedDot: false }],
    ['open confirmations, collapsed', { newItems: 3, state: MenuBadgeState.RED }, 'collapsed', { count: '3', badge: 'red', collapsedDot: true }],
    ['a daily La warning', { state: MenuBadgeState.WARNING }, 'collapsed', { badge: '!', warning: true, collapsedDot: false }],
    ['a blue state', { state: MenuBadgeState.BLUE }, 'expanded', { badge: 'blue', collapsedDot: false }],
  ])('%s', async (_case, overrides, mode, expected) => {
    const env = setUp();
    env.mode.set(mode);
    await env.start();
    const { el } = await render(SideMenuItemComponent, { menuItem: entry(overrides) });

    expect(describeEntry(el)).toMatchObject({ title: 'To confirm', ...expected });
  });

  it('is selected at and below its address only, by whole segments', async () => {
    const env = setUp();
    await env.start();
    const { el, update } = await render(SideMenuItemComponent, { menuItem: entry({ url: '/documents/me' }) });
    const seen: boolean[] = [];
    for (const url of ['/documents/me', '/documents/me/folder-7', '/documents/meals', '/home']) {
      await env.navigate(url);
      await update();
      seen.push(describeEntry(el).selected);
    }

    expect(seen).toEqual([true, true, false, false]);
  });

  it('marks running work only on the entry of that work', async () => {
    const env = setUp();
    await env.start();
    const ride = await render(SideMenuItemComponent, { menuItem: entry({ url: '/track-ride' }) });
    const order = await render(SideMenuItemComponent, { menuItem: entry({ url: '/digital-order-qxb' }) });
    const before = [describeEntry(ride.el).running, describeEntry(order.el).running];

    env.drive.rideRunning.set(true);
    await ride.update();
    await order.update();

    expect([before, [describeEntry(ride.el).running, describeEntry(order.el).running]]).toEqual([
      [false, false],
      [true, false],
    ]);
  });

  it('navigates to its page as a new root and closes and clears the search', async () => {
    const env = setUp();
    await env.start();
    const { el } = await render(SideMenuItemComponent, { menuItem: entry({ url: '/favorites' }) });

    (el.querySelector('ion-item') as HTMLElement).click();
    await vi.waitFor(() => expect(TestBed.inject(Router).url).toBe('/favorites'));

    expect(env.search.closeAndClearSearch).toHaveBeenCalledTimes(1);
  });
});

describe('side-menu header', () => {
  const toggleIcon = (el: HTMLElement) => (el.querySelector('#side-menu-toggle ion-icon') as { src?: string } | null)?.src ?? null;

  it('toggles between collapsed and expanded, and shows no toggle in the overlay', async () => {
    const env = setUp();
    await env.start();
    const { el, update } = await render(SideMenuHeaderComponent);
    const seen = [[env.mode(), toggleIcon(el)]];

    (el.querySelector('#side-menu-toggle') as HTMLElement).click();
    await update();
    seen.push([env.mode(), toggleIcon(el)]);
    (el.querySelector('#side-menu-toggle') as HTMLElement).click();
    await update();
    seen.push([env.mode(), toggleIcon(el)]);
    env.mode.set('overlay');
    await update();
    seen.push([env.mode(), toggleIcon(el)]);

    expect(seen).toEqual([
      ['collapsed', '/assets/k3v3-icons/open-menu-outline.svg'],
      ['expanded', '/assets/k3v3-icons/close-menu-outline.svg'],
      ['collapsed', '/assets/k3v3-icons/open-menu-outline.svg'],
      ['overlay', null],
    ]);
    expect(el.querySelector('tamorlink-ui-components-side-menu-search-button')?.classList).toContain('menu-collapsed-hidden');
  });

  it('toggles the search overlay from the search button', async () => {
    const env = setUp();
    await env.start();
    const { el } = await render(SideMenuHeaderComponent);

    (el.querySelector('tamorlink-ui-components-side-menu-search-button ion-button') as HTMLElement).click();

    expect(env.search.toggleVisibility).toHaveBeenCalledTimes(1);
  });
});

describe('side-menu entry list', () => {
  it('shows the home entry, then each group heading with its entries', async () => {
    const env = setUp();
    env.groups.set([{ title: 'sideMenu.entries.view', items: [entry(), entry({ title: 'Favorites', url: '/documents/favorites' })] }]);
    await env.start();
    const { el } = await render(SideMenuItemsComponent);

    const outline = [...el.querySelectorAll('tamorlink-ui-components-side-menu-section, ion-label')].map((node) => node.textContent?.trim());
    expect(outline).toEqual(['Home page', 'Quick Access', 'To confirm', 'Favorites']);
  });

  it('shows neither arrow nor edge fade while the list fits', async () => {
    const env = setUp();
    env.groups.set([{ title: 'sideMenu.entries.view', items: [entry()] }]);
    await env.start();
    const { el } = await render(SideMenuItemsComponent);

    expect([
      el.querySelector('.up-arrow .arrow-button')?.classList.contains('visible'),
      el.querySelector('.scroll-frame')?.className,
    ]).toEqual([false, 'scroll-frame']);
  });
});

describe('side-menu footer', () => {
  it('names the logged-in user and is selected below the settings only', async () => {
    const env = setUp();
    env.currentUser.set({ id: 1, email: 'ann@example.test', syncGroupName: 'Depot North' });
    await env.start();
    const { el, update } = await render(SideMenuFooterComponent);
    const seen: unknown[] = [];
    for (const url of ['/settings/help', '/settings-x', '/settings']) {
      await env.navigate(url);
      await update();
      seen.push(el.querySelector('.footer-tile')?.classList.contains('selected'));
    }

    expect([el.querySelector('#user-email')?.textContent, el.querySelector('#sync-group-name')?.textContent, seen]).toEqual([
      'ann@example.test',
      'Depot North',
      [true, false, true],
    ]);
  });

  it('shows no user label while nobody is logged in', async () => {
    const env = setUp();
    await env.start();
    const { el } = await render(SideMenuFooterComponent);

    expect([el.querySelector('#user-email'), el.querySelector('tamorlink-ui-components-side-menu-section')?.textContent?.trim()]).toEqual([
      null,
      'Logged in as',
    ]);
  });
});
