import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { NavigationEnd, Router } from '@angular/router';
import { IonApp, IonRouterOutlet, IonSplitPane } from '../ionic/ionic';
import { filter, map } from 'rxjs';

import { SideMenuComponent } from '../side-menu/side-menu.component';
import { registerAppIcons } from '../icons/app-icons';
import { DigitalOrderQxbIframeComponent } from '../../drive/qxb/digital-order-qxb-iframe.component';
import { DriveAdvisoryBottomBarComponent } from '../../drive/advisory/bottom-bar/drive-advisory-bottom-bar.component';
import { DriveStore } from '../../drive/drive.store';
import { DigitalOrderVelbStatusBarComponent } from '../../drive/velb/status-bar/digital-order-velb-status-bar.component';
import { SearchOverlayComponent } from '../../documents/search/overlay/search-overlay.component';
import { TickerMessageStore } from '../ticker/ticker-message.store';
import { UserStore } from '../user/user.store';
import { TickerComponent } from '../../ui-components/ticker/ticker.component';
import { installBodyClasses, installLanguageAttributes, installNavigationRule } from './frame-effects';
import { LoadingComponent } from './loading.component';
import { NavigationState, navigationStateOf, showsSideMenu } from './navigation-rule';
import { StoresLoadingService } from './stores-loading.service';
import { markStartup } from '../startup/startup-marks';

/**
 * The frame around the pages. Which page may be shown follows from the stores alone: the
 * navigation state moves the user to the login, the first synchronisation or the pages.
 */
@Component({
  selector: 'client-app',
  imports: [
    DigitalOrderQxbIframeComponent,
    DigitalOrderVelbStatusBarComponent,
    DriveAdvisoryBottomBarComponent,
    IonApp,
    IonRouterOutlet,
    IonSplitPane,
    LoadingComponent,
    SearchOverlayComponent,
    SideMenuComponent,
    TickerComponent,
  ],
  template: `
    @if (loading()) {
      <client-loading />
    } @else {
      <ion-app>
        <div class="ion-split-pane-container">
          <ion-split-pane contentId="main-split-pane-content" when="(min-width: 768px)">
            @if (showMenu()) {
              <tamorlink-ui-components-side-menu />
            }
            <div class="ion-page" id="main-split-pane-content">
              <div class="router-outlet-wrapper">
                <ion-router-outlet />
                <tamorlink-ui-components-search-overlay />
              </div>
              @if (runningDigitalOrderVelb()) {
                <tamorlink-ui-components-digital-order-velb-status-bar />
              }
              @if (messages(); as messages) {
                <tamorlink-ui-components-ticker [messages]="messages" />
              }
            </div>
          </ion-split-pane>
        </div>
        @if (runningDriveAdvisory()) {
          <tamorlink-ui-components-drive-advisory-bottom-bar />
        }
        <!-- Outside the page area, so the order's web application stays loaded across page changes. -->
        <tamorlink-ui-components-digital-order-qxb-iframe />
      </ion-app>
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class AppComponent {
  readonly className = 'AppComponent';

  private readonly users = inject(UserStore);
  private readonly drive = inject(DriveStore);

  readonly loading = inject(StoresLoadingService).loading;
  readonly messages = inject(TickerMessageStore).messages;
  readonly currentUser = this.users.currentUser;
  readonly userProfile = this.users.userProfile;
  readonly runningDigitalOrderVelb = this.drive.runningDigitalOrderVelb;
  readonly runningDriveAdvisory = this.drive.runningDriveAdvisory;

  readonly navigationState = computed<NavigationState>(() =>
    navigationStateOf({ loading: this.loading(), currentUser: this.currentUser(), userProfile: this.userProfile() }),
  );

  private readonly router = inject(Router);
  /** The address of the page on screen, once the router has shown it. */
  private readonly shownUrl = toSignal(
    this.router.events.pipe(
      filter((event) => event instanceof NavigationEnd),
      map((event) => event.urlAfterRedirects),
    ),
    { initialValue: this.router.url },
  );
  readonly showMenu = computed(() => showsSideMenu(this.navigationState(), this.shownUrl()));

  constructor() {
    markStartup('frame');
    registerAppIcons();
    installNavigationRule(this.navigationState, this.className);
    installLanguageAttributes();
    installBodyClasses(
      computed(() => ({
        hasMessages: (this.messages()?.length ?? 0) > 0,
        velbOrderRunning: this.runningDigitalOrderVelb(),
        advisoryRunning: this.runningDriveAdvisory(),
      })),
    );
  }
}
