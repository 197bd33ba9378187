import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { IonItem, IonLabel, IonList } from '../../core/ionic/ionic';
import { IonToggle } from 'ionic-standalone-part/directives/toggle';
import { TranslocoPipe } from '@jsverse/transloco';

import { FullscreenService } from '../../core/window/fullscreen.service';
import { SupportModeActivationListItemComponent } from '../../identity/support-mode/support-mode-activation-list-item.component';
import { UserLanguageComponent } from './user-language.component';

/** The user's own settings: language, full screen and support mode. */
@Component({
  selector: 'client-pages-settings-user-settings',
  imports: [IonItem, IonLabel, IonList, IonToggle, SupportModeActivationListItemComponent, TranslocoPipe, UserLanguageComponent],
  template: `
    <div class="settings-heading">
      <h2>{{ 'pageHeader.userSettings' | transloco }}</h2>
    </div>
    <div class="settings-body">
      <ion-list lines="full">
        <client-pages-settings-user-language />
        @if (fullscreen.canFullscreen) {
          <ion-item class="fullscreen-item">
            <ion-label>Fullscreen Modus</ion-label>
            <ion-toggle
              slot="end"
              aria-label="Fullscreen Modus"
              [checked]="fullscreen.isFullscreen()"
              (ionChange)="setFullscreen($event.detail.checked)"
            />
          </ion-item>
        }
        <tq-supp-support-mode-activation-list-item />
      </ion-list>
    </div>
  `,
  styleUrl: '../settings-child-page.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class UserSettingsPage {
  protected readonly fullscreen = inject(FullscreenService);

  setFullscreen(on: boolean): void {
    // The switch shows the window's state as the host reports it, so a failure shows by itself.
    this.fullscreen.setFullscreen(on).catch(() => undefined);
  }
}
