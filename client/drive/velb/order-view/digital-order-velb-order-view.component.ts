import { DatePipe } from '@angular/common';
import { ChangeDetectionStrategy, Component, computed, effect, inject, signal, untracked } from '@angular/core';
import { IonButton, IonIcon } from '@ionic/angular/standalone';
import { TranslocoPipe } from '@jsverse/transloco';
import { addIcons } from 'ionicons';
import { checkmarkDoneOutline, checkmarkOutline, reloadOutline } from 'ionicons/icons';

import { ConfigurationStore } from '../../../core/configuration/configuration.store';
import { DialogService } from '../../../core/dialogs/dialog.service';
import { DigitalOrderVelbLeadService } from '../digital-order-velb-lead.service';
import { DigitalOrderVelbStore } from '../digital-order-velb.store';
import type { DigitalOrder } from '../order-list';
import { DigitalOrderVelbOrderViewIframeComponent } from './digital-order-velb-order-view-iframe.component';
import {
  type OrderScrollState,
  UNREAD,
  hostStatus,
  navigationItems,
  nextReadingState,
  shownIndex,
  validatedOperationDate,
  worstStatus,
} from './order-view-state';

/** The orders of the running VLB order: heading, the order's document, actions and navigation. */
@Component({
  selector: 'tamorlink-ui-components-digital-order-velb-order-view',
  imports: [DatePipe, IonButton, IonIcon, TranslocoPipe, DigitalOrderVelbOrderViewIframeComponent],
  template: `
    @let list = orders.orderList();
    @if (!list) {
      <p class="placeholder">{{ 'digitalOrderVelb.loading' | transloco }}</p>
    } @else {
      @let current = currentOrder();
      <div [class]="'order-frame frame-status--' + worst()">
        <div id="velb-order-heading" [class]="'heading status--' + host()">
          @if (list.trainNumber) {
            <span>{{ 'digitalOrderVelb.order.headingTrain' | transloco: { trainNumber: list.trainNumber } }}</span>
            @if (operationDate(); as date) {
              <span>{{ 'digitalOrderVelb.order.headingOperationDate' | transloco: { operationDate: (date | date: 'dd.MM.yyyy') } }}</span>
            }
          }
          @if (current) {
            <span>| {{ 'digitalOrderVelb.order.headingOrder' | transloco: { index: shown() + 1, total: list.digitalOrders.length } }}</span>
            @if (current.isRevoked) {
              <span class="revoked">| {{ 'digitalOrderVelb.order.revoked' | transloco }}</span>
            }
          } @else {
            <span>| {{ 'digitalOrderVelb.order.noOrders' | transloco }}</span>
          }
          @if (modeText(); as mode) {
            <span>| {{ mode }}</span>
          }
          @if (current && orders.isLeadingTrainDriver()) {
            <span class="actions">
              @switch (current.status) {
                @case ('Acknowledged') {
                  <span>{{ 'digitalOrderVelb.order.receptionConfirmed' | transloco }}</span>
                  <ion-button id="velb-order-archive" size="small" [disabled]="lead.pending()" (click)="orders.markCompleted(current.id)">
                    <ion-icon slot="start" name="checkmark-done-outline" />{{ 'digitalOrderVelb.order.markDone' | transloco }}
                  </ion-button>
                }
                @case ('Completed') {
                  <span>{{ 'digitalOrderVelb.order.done' | transloco }}</span>
                  <ion-button id="velb-order-undo" size="small" fill="clear" [disabled]="lead.pending()" (click)="orders.markUncompleted(current.id)">
                    <ion-icon slot="start" name="reload-outline" />{{ 'digitalOrderVelb.order.undo' | transloco }}
                  </ion-button>
                }
                @default {
                  <ion-button
                    id="velb-order-confirm"
                    size="small"
                    class="btn-status-open"
                    [class.review-required]="!reading().hasReachedBottom"
                    [attr.aria-disabled]="!reading().hasReachedBottom"
                    [disabled]="lead.pending()"
                    (click)="confirm(current)"
                  >
                    <ion-icon slot="start" name="checkmark-outline" />{{ 'digitalOrderVelb.order.confirmReception' | transloco }}
                  </ion-button>
                }
              }
            </span>
          }
        </div>
        @if (current) {
          <div class="document" [class.done]="current.status === 'Completed'">
            <tamorlink-ui-components-digital-order-velb-order-view-iframe [order]="current" (scrollStateChange)="onScroll(current, $event)" />
            @if (current.isRevoked) {
              <div class="watermark">{{ 'digitalOrderVelb.order.revoked' | transloco }}</div>
            }
            @if (reading().scrollable && !reading().atBottom) {
              <div class="more">{{ 'digitalOrderVelb.order.moreContent' | transloco }} ↓</div>
            }
          </div>
          <nav class="navigation">
            @for (item of navigation(); track item.displayNumber) {
              <button type="button" [class]="'nav status--' + item.status" [class.selected]="item.displayNumber === shown() + 1" (click)="orders.selectOrder(item.displayNumber - 1)">
                {{ item.displayNumber }}
              </button>
            }
          </nav>
        } @else {
          <p class="placeholder">{{ 'digitalOrderVelb.messages.noOrdersFound' | transloco }}</p>
        }
      </div>
    }
  `,
  styles: `
    :host {
      display: block;
      height: 100%;
    }
    .placeholder {
      text-align: center;
      margin: auto;
      padding: 24px;
    }
    .order-frame {
      display: flex;
      flex-direction: column;
      height: 100%;
      box-sizing: border-box;
      border: 4px solid var(--ion-color-light-shade);
    }
    .frame-status--open {
      border-color: var(--ion-color-danger);
    }
    .frame-status--confirmed {
      border-color: var(--ion-color-warning);
    }
    .heading {
      display: flex;
      flex-wrap: wrap;
      align-items: center;
      gap: 6px;
      padding: 4px 8px;
      background: var(--ion-color-light-shade);
    }
    .heading.status--open {
      background: var(--ion-color-danger);
      color: #fff;
    }
    .heading.status--confirmed {
      background: var(--ion-color-warning);
      color: #000;
    }
    .actions {
      margin-left: auto;
      display: flex;
      align-items: center;
      gap: 6px;
    }
    .review-required {
      opacity: 0.5;
    }
    .document {
      position: relative;
      flex: 1;
      min-height: 0;
    }
    .watermark {
      position: absolute;
      top: 50%;
      left: 50%;
      transform: translate(-50%, -50%) rotate(-30deg);
      font-size: 100px;
      font-weight: bold;
      line-height: 1.2;
      opacity: 0.35;
      white-space: nowrap;
      pointer-events: none;
    }
    .more {
      position: absolute;
      bottom: 0;
      left: 50%;
      transform: translateX(-50%);
      background: #dee8f4;
      color: #000;
      font-size: 12px;
      padding: 2px 8px;
    }
    .navigation {
      display: flex;
      gap: 16px;
      padding: 8px;
      overflow-x: auto;
    }
    .nav {
      width: 40px;
      height: 36px;
      border: 0;
      border-radius: 4px;
      background: var(--ion-color-light-shade);
    }
    .nav.status--open {
      background: var(--ion-color-danger);
      color: #fff;
    }
    .nav.status--confirmed {
      background: var(--ion-color-warning);
      color: #000;
    }
    .nav.selected {
      outline: 2px solid var(--ion-color-dark);
      outline-offset: 4px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DigitalOrderVelbOrderViewComponent {
  protected readonly orders = inject(DigitalOrderVelbStore);
  protected readonly lead = inject(DigitalOrderVelbLeadService);
  private readonly dialogs = inject(DialogService);
  private readonly mode = inject(ConfigurationStore).velbDigitalOrderMode;

  private readonly activeOrders = computed(() => this.orders.orderList()?.digitalOrders ?? []);
  protected readonly shown = computed(() => shownIndex(this.orders.selectedOrderIndex(), this.activeOrders().length));
  protected readonly currentOrder = computed<DigitalOrder | undefined>(() => this.activeOrders()[this.shown()]);
  protected readonly navigation = computed(() => navigationItems(this.activeOrders(), this.orders.isLeadingTrainDriver()));
  protected readonly host = computed(() => hostStatus(this.currentOrder(), this.orders.isLeadingTrainDriver()));
  protected readonly worst = computed(() => worstStatus(this.activeOrders(), this.orders.isLeadingTrainDriver()));
  protected readonly operationDate = computed(() => validatedOperationDate(this.orders.orderList()?.operationDate));
  protected readonly modeText = computed(() => {
    const mode = this.mode();
    return mode === 'demo' || mode === 'test' ? mode.charAt(0).toUpperCase() + mode.slice(1) : undefined;
  });
  protected readonly reading = signal(UNREAD);

  constructor() {
    addIcons({ checkmarkOutline, checkmarkDoneOutline, reloadOutline });
    // Each order is read on its own.
    effect(() => {
      this.currentOrder()?.id;
      untracked(() => this.reading.set(UNREAD));
    });
  }

  protected onScroll(order: DigitalOrder, report: OrderScrollState): void {
    if (order.id !== this.currentOrder()?.id) return;
    this.reading.update((previous) => nextReadingState(previous, report));
  }

  /** An unread order's button stays pressable and says why it cannot confirm yet. */
  protected async confirm(order: DigitalOrder): Promise<void> {
    if (!this.reading().hasReachedBottom) {
      await this.dialogs.infoAlert('digitalOrderVelb.order.reviewRequired');
      return;
    }
    await this.orders.acknowledgeRoute(order.id).catch(() => false);
  }
}
