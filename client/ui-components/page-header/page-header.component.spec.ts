import { beforeEach, describe, expect, it } from 'vitest';

import { CountingButtonComponent, provideHeaderWorld, renderHeaderPage } from './page-header.test-fixture';

beforeEach(() => {
  CountingButtonComponent.created = [];
});

const iconName = (element: Element | null) => element?.querySelector('ion-icon')?.name;

describe('PageHeaderComponent', () => {
  it.each([
    { user: true, start: false, left: true, menu: true },
    { user: true, start: true, left: true, menu: true },
    { user: false, start: true, left: true, menu: false },
    { user: false, start: false, left: false, menu: false },
  ])('user $user, start buttons $start: left area $left, menu button $menu', async ({ user, start, left, menu }) => {
    provideHeaderWorld({ user: user ? { id: 'u1' } : null });
    const { bar } = await renderHeaderPage({ start });

    expect(!!bar().querySelector('.page-header-left')).toBe(left);
    expect(!!bar().querySelector('ion-menu-button')).toBe(menu);
    expect(!!bar().querySelector('.page-header-left .start-button')).toBe(start);
    expect(!!bar().querySelector('.page-header-left tamorlink-ui-components-drive-status-icons')).toBe(left);
  });

  it('shows only the first end buttons, created once and without labels', async () => {
    provideHeaderWorld();
    const { page, bar } = await renderHeaderPage({ ends: ['first', 'second'] });

    expect([...page.querySelectorAll('.counting-button')].map((b) => b.textContent?.trim())).toEqual(['first']);
    expect(bar().querySelector('.page-header-right .counting-button')).not.toBeNull();
    expect(page.querySelector('.label')).toBeNull();
    expect(CountingButtonComponent.created).toEqual(['first']);
  });

  it('shows the offline marker while offline, in the bar and in the measuring copy', async () => {
    const world = provideHeaderWorld({ online: true });
    const { fixture, page, bar } = await renderHeaderPage({ ends: ['a'] });
    const markers = () => ({
      bar: bar().querySelectorAll('.page-header-offline-marker').length,
      measured: page.querySelectorAll('.page-header-measure .page-header-offline-marker').length,
    });
    expect(markers()).toEqual({ bar: 0, measured: 0 });

    world.online.set(false);
    await fixture.whenStable();
    expect(markers()).toEqual({ bar: 1, measured: 1 });
    expect(iconName(bar().querySelector('.page-header-offline-marker'))).toBe('cloud-offline-outline');
    expect(bar().querySelector('.page-header-offline-marker')?.hasAttribute('disabled')).toBe(true);

    world.online.set(true);
    await fixture.whenStable();
    expect(markers()).toEqual({ bar: 0, measured: 0 });
  });

  it('switches the palette and shows the matching moon', async () => {
    const world = provideHeaderWorld({ dark: false });
    const { fixture, bar } = await renderHeaderPage();
    const palette = () => bar().querySelector<HTMLElement>('.page-header-palette-button')!;
    expect(iconName(palette())).toBe('moon-outline');

    palette().click();
    await fixture.whenStable();

    expect(world.toggles.count).toBe(1);
    expect(iconName(palette())).toBe('moon');
  });

  it('shows an icon per running drive activity, the ride before the advisory', async () => {
    const world = provideHeaderWorld();
    const { fixture, bar } = await renderHeaderPage();
    const icons = () => [...bar().querySelectorAll('tamorlink-ui-components-drive-status-icons ion-icon')].map((icon) => (icon as HTMLIonIconElement).src?.split('/').pop());
    expect(icons()).toEqual([]);

    world.drive.runningDriveAdvisory.set(true);
    world.drive.rideRunning.set(true);
    await fixture.whenStable();
    expect(icons()).toEqual(['track-ride.svg', 'eco-outline.svg']);
  });

  it('puts the page content in the middle', async () => {
    provideHeaderWorld();
    const { bar } = await renderHeaderPage();

    expect(bar().querySelector('.page-header-middle .page-title')?.textContent).toBe('Title');
  });
});
