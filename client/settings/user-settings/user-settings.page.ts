import { ChangeDetectionStrategy, Component } from '@angular/core';
import { IonList } from '@ionic/angular/standalone';
import { TranslocoPipe } from '@jsverse/transloco';

import { SupportModeActivationListItemComponent } from '../../identity/support-mode/support-mode-activation-list-item.component';

/** The user's own settings. */
@Component({
  selector: 'client-pages-settings-user-settings',
  imports: [IonList, SupportModeActivationListItemComponent, TranslocoPipe],
  template: `
    <div class="settings-heading">
      <h2>{{ 'pageHeader.userSettings' | transloco }}</h2>
    </div>
    <div class="settings-body">
      <ion-list lines="full">
        <tq-supp-support-mode-activation-list-item />
      </ion-list>
    </div>
  `,
  styleUrl: '../settings-child-page.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class UserSettingsPage {}
