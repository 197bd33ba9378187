import { ChangeDetectionStrategy, Component, inject, input } from '@angular/core';
import { IonButton, IonIcon } from '../../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';
import { addIcons } from 'ionicons';
import { checkmarkDoneOutline, checkmarkOutline, reloadOutline } from 'ionicons/icons';

import { DialogService } from '../../../core/dialogs/dialog.service';
import { DigitalOrderVelbLeadService } from '../digital-order-velb-lead.service';
import type { DigitalOrder } from '../order-list';

/** The leading driver's step for the order shown: confirm its reception, archive it, take it back. */
@Component({
  selector: 'tamorlink-ui-components-digital-order-velb-order-view-actions',
  imports: [IonButton, IonIcon, TranslocoPipe],
  template: `
    @let current = order();
    @switch (current.status) {
      @case ('Acknowledged') {
        <span class="state"><ion-icon name="checkmark-outline" />{{ 'digitalOrderVelb.order.receptionConfirmed' | transloco }}</span>
        <ion-button id="velb-order-archive" size="small" [disabled]="lead.pending()" [attr.aria-busy]="lead.pending() || null" (click)="lead.step('markCompleted', current.id)">
          <ion-icon slot="start" name="checkmark-done-outline" /><span class="label">{{ 'digitalOrderVelb.order.markDone' | transloco }}</span>
        </ion-button>
      }
      @case ('Completed') {
        <span class="state"><ion-icon name="checkmark-outline" /><ion-icon name="checkmark-outline" />{{ 'digitalOrderVelb.order.done' | transloco }}</span>
        <ion-button id="velb-order-undo" size="small" fill="clear" [disabled]="lead.pending()" [attr.aria-busy]="lead.pending() || null" (click)="lead.step('markUncompleted', current.id)">
          <ion-icon slot="start" name="reload-outline" /><span class="label">{{ 'digitalOrderVelb.order.undo' | transloco }}</span>
        </ion-button>
      }
      @default {
        <!-- Recreated when the reading state changes: the button takes its ARIA attributes over only when it loads. -->
        @for (enabled of [confirmEnabled()]; track enabled) {
          <ion-button
            id="velb-order-confirm"
            size="small"
            class="btn-status-open"
            [class.review-required]="!enabled"
            [attr.aria-disabled]="!enabled"
            [disabled]="lead.pending()"
            [attr.aria-busy]="lead.pending() || null"
            (click)="confirm(current)"
          >
            <ion-icon slot="start" name="checkmark-outline" /><span class="label">{{ 'digitalOrderVelb.order.confirmReception' | transloco }}</span>
          </ion-button>
        }
      }
    }
  `,
  styles: `
    :host {
      display: flex;
      align-items: center;
      gap: 6px;
    }
    .state {
      display: inline-flex;
      align-items: center;
      gap: 2px;
    }
    ion-button {
      --padding-start: 8px;
      --padding-end: 8px;
      margin: 0;
    }
    .review-required {
      opacity: 0.5;
    }
    @container velb-order-view (max-width: 479px) {
      ion-button {
        --padding-start: 4px;
        --padding-end: 4px;
      }
      ion-button .label {
        display: none;
      }
      ion-button ion-icon {
        margin: 0;
      }
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DigitalOrderVelbOrderViewActionsComponent {
  readonly order = input.required<DigitalOrder>();
  readonly confirmEnabled = input(true);

  protected readonly lead = inject(DigitalOrderVelbLeadService);
  private readonly dialogs = inject(DialogService);

  constructor() {
    addIcons({ checkmarkOutline, checkmarkDoneOutline, reloadOutline });
  }

  /** An unread order's button stays pressable and says why it cannot confirm yet. */
  protected async confirm(order: DigitalOrder): Promise<void> {
    if (!this.confirmEnabled()) {
      await this.dialogs.infoAlert('digitalOrderVelb.order.reviewRequired');
      return;
    }
    await this.lead.step('acknowledgeRoute', order.id);
  }
}
