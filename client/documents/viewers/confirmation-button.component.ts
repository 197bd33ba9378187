import { ChangeDetectionStrategy, Component, computed, input, output } from '@angular/core';
import { IonButton, IonIcon } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import type { ConfirmationRequest } from '../confirmations/confirmation-request';

/** The bar under a document that carries a read confirmation. */
@Component({
  selector: 'tamorlink-ui-components-confirmation-button',
  imports: [IonButton, IonIcon, TranslocoPipe],
  template: `
    <div class="confirmation-bar" [class.confirmation-bar-confirmed]="confirmed()">
      @if (confirmed()) {
        <ion-button class="confirmation-button" fill="outline" expand="block" disabled>
          {{ 'documentsConfirmationButton.confirmed' | transloco }}
          <ion-icon slot="end" name="checkmark-outline" />
        </ion-button>
      } @else {
        <ion-button class="confirmation-button" fill="outline" expand="block" (click)="confirmRequest.emit()">
          {{ confirmationRequest().buttonText }}
        </ion-button>
      }
    </div>
  `,
  styles: `
    :host {
      display: block;
      flex: none;
    }
    .confirmation-bar {
      padding: 8px 8px calc(8px + var(--ion-safe-area-bottom, 0px));
    }
    .confirmation-bar ion-button {
      margin: 0;
    }
    .confirmation-bar-confirmed {
      background: var(--qv-success-background);
      color: var(--qv-success-text);
    }
    .confirmation-bar-confirmed ion-button {
      --color: var(--qv-success-text);
      --border-color: var(--qv-success-text);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ConfirmationButtonComponent {
  readonly confirmationRequest = input.required<ConfirmationRequest>();
  readonly confirmRequest = output<void>();
  readonly confirmed = computed(() => !!this.confirmationRequest().confirmationTimestamp);
}
