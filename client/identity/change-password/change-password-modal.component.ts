import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { IonContent, IonHeader, IonTitle, IonToolbar, ModalController } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { ChangePasswordFormComponent } from './change-password-form.component';

/** The dialog of a change the server demands; only a successful change closes it. */
@Component({
  selector: 'tamorlink-ui-components-change-password-modal',
  imports: [ChangePasswordFormComponent, IonContent, IonHeader, IonTitle, IonToolbar, TranslocoPipe],
  template: `
    <ion-header>
      <ion-toolbar>
        <ion-title class="ion-text-wrap">{{ 'changePassword.passwordChangeRequired' | transloco }}</ion-title>
      </ion-toolbar>
    </ion-header>
    <ion-content class="ion-padding">
      <tamorlink-ui-components-change-password-form (successful)="close()" />
    </ion-content>
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ChangePasswordModalComponent {
  private readonly modals = inject(ModalController);

  close(): void {
    void this.modals.dismiss();
  }
}
