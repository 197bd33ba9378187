import { ChangeDetectionStrategy, Component } from '@angular/core';
import { IonItem, IonLabel } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { SupportModeActivationButtonComponent } from './support-mode-activation-button.component';

/** A list row "Support mode" with the switch at its end. */
@Component({
  selector: 'tq-supp-support-mode-activation-list-item',
  imports: [IonItem, IonLabel, SupportModeActivationButtonComponent, TranslocoPipe],
  template: `
    <ion-item lines="full">
      <ion-label>{{ 'settingsPage.userSettings.supportMode' | transloco }}</ion-label>
      <tq-supp-support-mode-activation-button slot="end" />
    </ion-item>
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SupportModeActivationListItemComponent {}
