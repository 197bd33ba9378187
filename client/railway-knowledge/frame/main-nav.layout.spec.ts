import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { provideIonicAngular } from '../../core/ionic/ionic';
import { afterEach, describe, expect, it } from 'vitest';

import { registerAppIcons } from '../../core/icons/app-icons';
import { TrackedRideStore } from '../tracked-rides/tracked-ride.store';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { MainNavComponent } from './main-nav.component';

registerAppIcons();

afterEach(() => document.querySelectorAll('client-pages-railway-knowledge-main-nav, ion-popover').forEach((element) => element.remove()));

const texts = {
  railwayKnowledge: {
    routeKnowledge: 'Route knowledge',
    stationKnowledge: 'Station knowledge',
    locoTypeKnowledge: 'Locomotive class knowledge',
    addRouteKnowledge: 'Add route knowledge',
    trackedRides: 'Tracked Rides',
  },
};

async function render(width: number, rides: number) {
  TestBed.configureTestingModule({
    providers: [
      provideIonicAngular({ mode: 'md' }),
      provideRouter([]),
      provideTextsAsKeys({ en: texts }),
      { provide: TrackedRideStore, useValue: { trackedRides: signal(Array.from({ length: rides }, (_, id) => ({ id }))), loaded: signal(false), reload: async () => {} } },
    ],
  });
  const fixture = TestBed.createComponent(MainNavComponent);
  const host = fixture.nativeElement as HTMLElement;
  host.style.width = `${width}px`;
  document.body.appendChild(host);
  await fixture.whenStable();
  const bar = () => host.querySelector('.main-nav-bar')!;
  const shown = () => [...bar().querySelectorAll('.main-nav-tab')].map((tab) => tab.getAttribute('data-route'));
  return { fixture, host, bar, shown };
}

describe('MainNavComponent layout', () => {
  it('shows all five tabs in one 36 px row at 1400 px, the badge on the tracked rides', async () => {
    const { bar, shown } = await render(1400, 3);

    await expect.poll(() => shown().length).toBe(5);
    expect(bar().querySelector('.main-nav-more')).toBeNull();
    expect(bar().getBoundingClientRect().height).toBe(36);
    expect(bar().querySelector('[data-route="/railway-knowledge/tracked-rides"] .main-nav-badge')?.textContent?.trim()).toBe('3');
  });

  it('moves what does not fit at 400 px behind the ellipsis, badge included, in a 300 px pop-over', async () => {
    const { fixture, bar, shown } = await render(400, 3);

    await expect.poll(() => bar().querySelector('.main-nav-more')).not.toBeNull();
    await fixture.whenStable();
    const visible = shown();
    expect(visible.length).toBeLessThan(5);
    const right = Math.max(...[...bar().querySelectorAll('.main-nav-tab, .main-nav-more')].map((el) => el.getBoundingClientRect().right));
    expect(right).toBeLessThanOrEqual(400);
    expect(bar().querySelector('.main-nav-badge')).toBeNull();

    bar().querySelector<HTMLElement>('.main-nav-more')!.click();
    const popoverTab = () => document.querySelector('ion-popover [data-route="/railway-knowledge/tracked-rides"]');
    await expect.poll(popoverTab).not.toBeNull();
    expect(popoverTab()!.querySelector('.main-nav-badge')?.textContent?.trim()).toBe('3');
    await expect.poll(() => document.querySelector('ion-popover.main-nav-popover')?.shadowRoot?.querySelector('.popover-content')?.getBoundingClientRect().width).toBe(300);
  });

  it('shows no badge for no tracked rides', async () => {
    const { bar, shown } = await render(1400, 0);

    await expect.poll(() => shown().length).toBe(5);
    expect(bar().querySelector('.main-nav-badge')).toBeNull();
  });
});
