import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { RouterLink } from '@angular/router';
import { IonIcon, IonItem, IonLabel, IonMenuToggle, IonRouterLink } from '../ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { UserStore } from '../user/user.store';
import { injectCurrentUrl, isAtOrBelow } from './current-url';
import { SideMenuSectionComponent } from './side-menu-section.component';

const SETTINGS_URL = '/settings';

/** Who is logged in, and the way to the settings. */
@Component({
  selector: 'tamorlink-ui-components-side-menu-footer',
  imports: [IonIcon, IonItem, IonLabel, IonMenuToggle, IonRouterLink, RouterLink, SideMenuSectionComponent, TranslocoPipe],
  template: `
    <div class="footer-tile" [class.selected]="selected()">
      <tamorlink-ui-components-side-menu-section [sectionTitle]="'sideMenu.loggedInAs' | transloco" />
      <ion-menu-toggle [autoHide]="false">
        <ion-item lines="none" [detail]="false" [routerLink]="settingsUrl" routerDirection="root" [replaceUrl]="true">
          <ion-icon slot="start" name="settings-outline" aria-hidden="true" />
          @if (user(); as user) {
            <ion-label class="menu-collapsed-hidden user-label">
              <div id="user-email">{{ user.email }}</div>
              <div id="sync-group-name">{{ user.syncGroupName }}</div>
            </ion-label>
          }
        </ion-item>
      </ion-menu-toggle>
    </div>
  `,
  styles: `
    :host {
      display: block;
      flex: none;
    }
    .footer-tile {
      border-top: 1px solid var(--ion-color-light-shade);
    }
    ion-item {
      --min-height: 60px;
      --padding-start: 16px;
      --background: transparent;
      --color: var(--ion-color-dark);
      cursor: pointer;
    }
    ion-icon {
      margin: 0 16px 0 0;
      font-size: 24px;
      color: var(--ion-color-primary);
    }
    .user-label {
      font-size: 12px;
      line-height: 16px;
      white-space: nowrap;
      overflow: hidden;
      text-overflow: ellipsis;
    }
    .footer-tile.selected ion-item {
      --background: var(--ion-color-primary);
      --color: var(--ion-color-primary-contrast);
    }
    .footer-tile.selected ion-icon {
      color: var(--ion-color-primary-contrast);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SideMenuFooterComponent {
  protected readonly settingsUrl = SETTINGS_URL;
  protected readonly user = inject(UserStore).currentUser;
  private readonly currentUrl = injectCurrentUrl();
  protected readonly selected = computed(() => isAtOrBelow(this.currentUrl(), SETTINGS_URL));
}
