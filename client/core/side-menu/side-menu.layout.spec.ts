import { Component, input, signal } from '@angular/core';
import { ComponentFixture, TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { IonApp, IonContent, IonMenu, IonSplitPane, provideIonicAngular } from '../ionic/ionic';
import { afterEach, describe, expect, it } from 'vitest';

import { MenuBadgeState } from '../../identity/predefined-pages';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { registerAppIcons } from '../icons/app-icons';
import { SearchStore } from '../../documents/search/search.store';
import { DriveStore } from '../../drive/drive.store';
import { SideMenuItemComponent } from './side-menu-item.component';
import { MenuMode, SideMenuService } from './side-menu.service';

/** The frame's split pane and menu in small. */
@Component({
  selector: 'test-menu-frame',
  imports: [IonApp, IonContent, IonMenu, IonSplitPane],
  template: `
    <ion-app>
      <ion-split-pane contentId="test-menu-content" [when]="beside()">
        <ion-menu side="start" type="overlay" contentId="test-menu-content" menuId="test-menu">
          <ion-content>entries</ion-content>
        </ion-menu>
        <div class="ion-page" id="test-menu-content"></div>
      </ion-split-pane>
    </ion-app>
  `,
})
class MenuFrame {
  readonly beside = input.required<boolean>();
}

@Component({ template: '' })
class BlankPage {}

const MODE_CLASSES = ['menu-expanded', 'menu-collapsed', 'menu-overlay'];

const attached: HTMLElement[] = [];
afterEach(() => {
  document.body.classList.remove(...MODE_CLASSES);
  attached.splice(0).forEach((element) => element.remove());
});

function provideMenuWorld(mode: MenuMode) {
  registerAppIcons();
  document.body.classList.add(`menu-${mode}`);
  TestBed.configureTestingModule({
    providers: [
      provideRouter([{ path: '**', component: BlankPage }]),
      provideIonicAngular({ mode: 'md', animated: false }),
      provideTextsAsKeys(),
      { provide: SideMenuService, useValue: { mode: signal(mode) } },
      { provide: SearchStore, useValue: { closeAndClearSearch: () => {} } },
      {
        provide: DriveStore,
        useValue: {
          runningDigitalOrderQxb: signal(false),
          runningDigitalOrderVelb: signal(false),
          runningDriveAdvisory: signal(false),
          rideRunning: signal(true),
        },
      },
    ],
  });
}

async function attach<T>(fixture: ComponentFixture<T>) {
  attached.push(fixture.nativeElement as HTMLElement);
  document.body.appendChild(fixture.nativeElement as HTMLElement);
  fixture.detectChanges();
  await fixture.whenStable();
}

async function renderFrame(mode: MenuMode, beside: boolean) {
  provideMenuWorld(mode);
  const fixture = TestBed.createComponent(MenuFrame);
  fixture.componentRef.setInput('beside', beside);
  await attach(fixture);
  const menu = (fixture.nativeElement as HTMLElement).querySelector('ion-menu') as HTMLIonMenuElement;
  await customElements.whenDefined('ion-menu');
  await expect.poll(() => menu.shadowRoot?.querySelector('.menu-inner')).toBeTruthy();
  return menu;
}

const width = (element: Element) => Math.round(element.getBoundingClientRect().width);

describe('side menu width', () => {
  it.each<[MenuMode, boolean, { element: number | 'window'; panel?: number }]>([
    ['expanded', true, { element: 272 }],
    ['collapsed', true, { element: 56 }],
    // The overlay's element spans the window, so its backdrop catches a tap beside the menu.
    ['overlay', false, { element: 'window', panel: 272 }],
  ])('%s', async (mode, beside, expected) => {
    const menu = await renderFrame(mode, beside);
    if (!beside) await menu.open(false);

    await expect.poll(() => width(menu)).toBe(expected.element === 'window' ? window.innerWidth : expected.element);
    if (expected.panel) expect(width(menu.shadowRoot!.querySelector('.menu-inner')!)).toBe(expected.panel);
    // A fold changes no inherited custom property above the menu: WebKit keeps memory of every
    // restyle of the whole window that such a change causes.
    expect(getComputedStyle(menu.closest('ion-split-pane')!).getPropertyValue('--side-width').trim()).toBe('272px');
  });
});

describe('side menu entry dots', () => {
  it('draws the running-work marker and the blue badge in one colour, visible on a selected entry too', async () => {
    provideMenuWorld('expanded');
    const router = TestBed.inject(Router);
    await router.navigateByUrl('/home');
    const fixture = TestBed.createComponent(SideMenuItemComponent);
    fixture.componentRef.setInput('menuItem', {
      title: 'Record a trip',
      icon: 'home-outline',
      externalIcon: false,
      url: '/track-ride',
      state: MenuBadgeState.BLUE,
    });
    await attach(fixture);
    const host = fixture.nativeElement as HTMLElement;
    const colours = () => {
      const background = (selector: string) => getComputedStyle(host.querySelector(selector)!).backgroundColor;
      return { marker: background('.running-work-marker'), badge: background('.badge-dot.blue') };
    };
    const plain = colours();

    await router.navigateByUrl('/track-ride');
    fixture.detectChanges();
    await fixture.whenStable();
    const selected = colours();

    expect(plain.badge).toBe(plain.marker);
    expect(selected.badge).toBe(selected.marker);
    // Unselected the dots are drawn in the primary colour, which a selected entry has as background.
    expect(selected.marker).not.toBe(plain.marker);
  });
});
