import { DatePipe } from '@angular/common';
import { ChangeDetectionStrategy, Component, computed, inject, linkedSignal } from '@angular/core';
import { IonIcon } from '../../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';
import { addIcons } from 'ionicons';
import { arrowDownOutline, warningOutline } from 'ionicons/icons';

import { ConfigurationStore } from '../../../core/configuration/configuration.store';
import { DigitalOrderVelbStore } from '../digital-order-velb.store';
import type { DigitalOrder } from '../order-list';
import { DigitalOrderVelbOrderViewActionsComponent } from './digital-order-velb-order-view-actions.component';
import { DigitalOrderVelbOrderViewIframeComponent } from './digital-order-velb-order-view-iframe.component';
import { OrderVelbOrderNavigationComponent } from './order-velb-order-navigation.component';
import { OrderViewIframeRevokedWatermarkComponent } from './order-view-iframe-revoked-watermark.component';
import {
  type OrderScrollState,
  type ReadingState,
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
  imports: [
    DatePipe,
    IonIcon,
    TranslocoPipe,
    DigitalOrderVelbOrderViewActionsComponent,
    DigitalOrderVelbOrderViewIframeComponent,
    OrderVelbOrderNavigationComponent,
    OrderViewIframeRevokedWatermarkComponent,
  ],
  template: `
    @let list = orders.orderList();
    @if (!list) {
      <p class="placeholder">{{ 'digitalOrderVelb.loading' | transloco }}</p>
    } @else {
      @let current = currentOrder();
      <div [class]="'order-frame frame-status--' + worst()" [class.with-order]="!!current">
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
            <tamorlink-ui-components-digital-order-velb-order-view-actions class="actions" [order]="current" [confirmEnabled]="reading().hasReachedBottom" />
          }
        </div>
        @if (current) {
          <div class="document">
            <tamorlink-ui-components-digital-order-velb-order-view-iframe [order]="current" (scrollStateChange)="onScroll(current, $event)" />
            @if (current.isRevoked) {
              <tamorlink-ui-components-order-view-iframe-revoked-watermark />
            }
            @if (current.status === 'Completed') {
              <svg class="cross" aria-hidden="true">
                <line x1="0" y1="0" x2="100%" y2="100%" />
                <line x1="100%" y1="0" x2="0" y2="100%" />
              </svg>
            }
            @if (reading().scrollable && !reading().atBottom) {
              <div class="more">{{ 'digitalOrderVelb.order.moreContent' | transloco }}<ion-icon name="arrow-down-outline" /></div>
            }
          </div>
          <tamorlink-ui-components-order-velb-order-navigation [orders]="navigation()" [selectedOrderIndex]="shown()" (orderSelected)="orders.selectOrder($event.displayNumber - 1)" />
          <div class="min-width-warning" role="alert">
            <ion-icon name="warning-outline" />
            <strong>{{ 'digitalOrderVelb.minWidthWarning.title' | transloco }}</strong>
            <p>{{ 'digitalOrderVelb.minWidthWarning.message' | transloco }}</p>
          </div>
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
      container: velb-order-view / size;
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
      color: var(--ion-color-dark);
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
    }
    .document {
      position: relative;
      flex: 1;
      min-height: 0;
    }
    .cross {
      position: absolute;
      inset: 0;
      width: 100%;
      height: 100%;
      pointer-events: none;
    }
    .cross line {
      stroke: #000;
      stroke-width: 4px;
    }
    :host-context(html.ion-palette-dark) .cross line {
      stroke: #fff;
    }
    .more {
      position: absolute;
      bottom: 0;
      left: 50%;
      transform: translateX(-50%);
      display: flex;
      align-items: center;
      gap: 4px;
      background: #dee8f4;
      color: #000;
      font-size: 12px;
      padding: 2px 8px;
      pointer-events: none;
    }
    .min-width-warning {
      display: none;
      padding: 16px;
      text-align: center;
    }
    .min-width-warning ion-icon {
      display: block;
      margin: 0 auto 8px;
      font-size: 32px;
      color: var(--ion-color-warning);
    }
    @container velb-order-view (max-width: 359px) {
      .with-order > :not(.min-width-warning) {
        display: none;
      }
      .with-order > .min-width-warning {
        display: block;
      }
    }
    @container velb-order-view (min-width: 640px) and (min-height: 600px) {
      .heading {
        padding: 6px 12px;
      }
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DigitalOrderVelbOrderViewComponent {
  protected readonly orders = inject(DigitalOrderVelbStore);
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
  /** Each order is read on its own. */
  protected readonly reading = linkedSignal<string | undefined, ReadingState>({ source: () => this.currentOrder()?.id, computation: () => UNREAD });

  constructor() {
    addIcons({ arrowDownOutline, warningOutline });
  }

  protected onScroll(order: DigitalOrder, report: OrderScrollState): void {
    if (order.id !== this.currentOrder()?.id) return;
    this.reading.update((previous) => nextReadingState(previous, report));
  }
}
