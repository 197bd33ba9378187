import { ChangeDetectionStrategy, Component, DestroyRef, computed, effect, inject, signal, untracked } from '@angular/core';
import { IonButton, IonIcon } from '../../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';
import { addIcons } from 'ionicons';
import { refreshOutline, stop } from 'ionicons/icons';

import { DateService } from '../../../core/clock/date.service';
import { DigitalOrderVelbLeadService } from '../digital-order-velb-lead.service';
import { DigitalOrderVelbStore } from '../digital-order-velb.store';
import { canRefresh, lastUpdateText, pendingCount, remainingSpinMs } from './status-bar-texts';

/** Under every page while the VLB order runs: the counts, stop, the list's age and a refresh. */
@Component({
  selector: 'tamorlink-ui-components-digital-order-velb-status-bar',
  imports: [IonButton, IonIcon, TranslocoPipe],
  template: `
    @let update = lastUpdate();
    <div class="bar" id="velb-status-bar">
      <div class="left">
        <span class="label active-label">{{ 'digitalOrderVelb.status.activeOrders' | transloco }}:</span>
        <span class="badge" id="velb-active-count">{{ activeOrders().length }}</span>
        @if (orders.isLeadingTrainDriver()) {
          <span class="label">{{ 'digitalOrderVelb.status.notConfirmed' | transloco }}:</span>
          <span class="badge danger" id="velb-pending-count">{{ pending() }}</span>
        }
        <ion-button id="velb-status-stop" size="small" color="primary" [disabled]="lead.pending()" [attr.aria-busy]="lead.pending() || null" (click)="lead.stop()">
          <ion-icon slot="start" name="stop" />
          {{ 'digitalOrderVelb.stop' | transloco }}
        </ion-button>
      </div>
      <div class="right">
        <span class="last-update" id="velb-last-update">{{ 'digitalOrderVelb.status.lastUpdated' | transloco }}: {{ update.key | transloco: update.params ?? {} }}</span>
        <ion-button id="velb-status-refresh" size="small" fill="outline" [disabled]="!refreshable()" (click)="orders.reload()">
          <ion-icon slot="icon-only" name="refresh-outline" [class.spinning]="spinning()" />
        </ion-button>
      </div>
    </div>
  `,
  styles: `
    :host {
      display: block;
      container-type: inline-size;
      background: var(--ion-color-light);
      border-top: 1px solid var(--ion-color-light-shade);
      padding-bottom: var(--ion-safe-area-bottom, 0);
    }
    :host-context(body.no-content-bottom-safe-area.ticker-or-advisory-active) {
      padding-bottom: 0;
    }
    .bar {
      display: flex;
      justify-content: space-between;
      align-items: center;
      padding: 4px 12px;
      font-size: 12px;
      color: var(--ion-color-dark);
      white-space: nowrap;
    }
    .left,
    .right {
      display: flex;
      align-items: center;
      gap: 6px;
    }
    .badge {
      min-width: 26px;
      padding: 1px 6px;
      border-radius: 3px;
      font-size: 12px;
      font-weight: bold;
      text-align: center;
      background: var(--ion-color-light-shade);
      color: var(--ion-color-dark);
      box-sizing: border-box;
    }
    .badge.danger {
      background: var(--qv-message-danger-background);
      color: var(--qv-message-danger-text);
    }
    .spinning {
      animation: spin 1s linear infinite;
    }
    @keyframes spin {
      to {
        transform: rotate(360deg);
      }
    }
    @container (max-width: 500px) {
      .last-update {
        display: none;
      }
    }
    @container (max-width: 360px) {
      .active-label {
        display: none;
      }
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DigitalOrderVelbStatusBarComponent {
  protected readonly orders = inject(DigitalOrderVelbStore);
  protected readonly lead = inject(DigitalOrderVelbLeadService);
  private readonly dates = inject(DateService);

  protected readonly activeOrders = computed(() => this.orders.orderList()?.digitalOrders ?? []);
  protected readonly pending = computed(() => pendingCount(this.activeOrders()));
  protected readonly lastUpdate = computed(() => lastUpdateText(this.orders.lastFetchDate(), this.dates.currentDate()));
  protected readonly refreshable = computed(() => canRefresh(this.orders.isLoadingOrderList(), this.orders.lastFetchDate(), this.dates.currentDate()));
  protected readonly spinning = signal(false);

  constructor() {
    addIcons({ stop, refreshOutline });
    let startedAt = 0;
    let stopTimer: ReturnType<typeof setTimeout> | undefined;
    const cancelStop = () => {
      if (stopTimer !== undefined) clearTimeout(stopTimer);
      stopTimer = undefined;
    };
    effect(() => {
      const loading = this.orders.isLoadingOrderList();
      untracked(() => {
        if (loading) {
          cancelStop();
          startedAt = Date.now();
          this.spinning.set(true);
        } else if (this.spinning()) {
          cancelStop();
          stopTimer = setTimeout(() => this.spinning.set(false), remainingSpinMs(Date.now() - startedAt));
        }
      });
    });
    inject(DestroyRef).onDestroy(cancelStop);
  }
}
