import { ChangeDetectionStrategy, Component, DestroyRef, ElementRef, computed, inject, input, linkedSignal, output, signal, untracked } from '@angular/core';
import { IonIcon } from '../../../core/ionic/ionic';
import { addIcons } from 'ionicons';
import { chevronBackOutline, chevronForwardOutline } from 'ionicons/icons';

import { type OrderNavigationItem, arrowBadges, centredFirst, navigationWindow } from './order-view-state';

/** One numbered button per order; arrows with counts of the hidden ones when they do not all fit. */
@Component({
  selector: 'tamorlink-ui-components-order-velb-order-navigation',
  imports: [IonIcon],
  template: `
    @let win = window();
    @let badges = badge();
    <!-- Nothing until the strip's width is known, so that no arrows flash up. -->
    <div class="strip" [class.unmeasured]="width() === 0">
      @if (win.arrows) {
        <button type="button" class="arrow back" [disabled]="first() === 0" (click)="move(-1)">
          <ion-icon name="chevron-back-outline" />
          @if (badges.back; as hidden) {
            <span [class]="'badge status--' + hidden.status">{{ hidden.count }}</span>
          }
        </button>
      }
      @for (item of visibleItems(); track item.displayNumber) {
        <span class="slot">
          <button type="button" [class]="'order status--' + item.status" [class.selected]="item.displayNumber === selected() + 1" (click)="select(item)">
            {{ item.displayNumber }}
          </button>
        </span>
      }
      @if (win.arrows) {
        <button type="button" class="arrow forward" [disabled]="first() + win.visible >= orders().length" (click)="move(1)">
          <ion-icon name="chevron-forward-outline" />
          @if (badges.forward; as hidden) {
            <span [class]="'badge status--' + hidden.status">{{ hidden.count }}</span>
          }
        </button>
      }
    </div>
  `,
  styles: `
    :host {
      display: block;
      padding: 8px 0;
    }
    @container velb-order-view (min-width: 640px) and (min-height: 600px) {
      :host {
        padding: 12px 0;
      }
    }
    .strip {
      display: flex;
      justify-content: center;
      align-items: center;
    }
    .unmeasured {
      visibility: hidden;
    }
    .slot {
      display: flex;
      justify-content: center;
      width: 56px;
      flex: none;
    }
    .order,
    .arrow {
      position: relative;
      border: 0;
      padding: 0;
      font: inherit;
      cursor: pointer;
    }
    .order {
      width: 40px;
      height: 36px;
      border-radius: 4px;
      background: var(--ion-color-light-shade);
      color: var(--ion-color-dark);
    }
    .order.selected::after {
      content: '';
      position: absolute;
      left: -4px;
      top: -4px;
      width: 48px;
      height: 44px;
      box-sizing: border-box;
      border: 2px solid var(--ion-color-dark);
      border-radius: 6px;
    }
    .arrow {
      width: 44px;
      height: 36px;
      flex: none;
      background: transparent;
      color: var(--ion-color-dark);
      font-size: 20px;
    }
    .arrow:disabled {
      opacity: 0.35;
      cursor: default;
    }
    .badge {
      position: absolute;
      top: 0;
      right: 2px;
      width: 16px;
      height: 16px;
      border-radius: 50%;
      font-size: 8px;
      line-height: 16px;
      text-align: center;
      background: var(--ion-color-light-shade);
      color: var(--ion-color-dark);
    }
    .status--open {
      background: var(--ion-color-danger);
      color: #fff;
    }
    .status--confirmed {
      background: var(--ion-color-warning);
      color: #000;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class OrderVelbOrderNavigationComponent {
  readonly orders = input.required<readonly OrderNavigationItem[]>();
  readonly selectedOrderIndex = input.required<number>();
  readonly orderSelected = output<OrderNavigationItem>();

  protected readonly width = signal(0);
  protected readonly window = computed(() => navigationWindow(this.width(), this.orders().length));
  protected readonly selected = linkedSignal(() => this.selectedOrderIndex());
  /** Centred on the order shown whenever the furthest possible start moves; the arrows step it. */
  protected readonly first = linkedSignal({
    source: () => this.window().maxFirst,
    computation: () => untracked(() => centredFirst(this.selectedOrderIndex(), this.window())),
  });
  protected readonly visibleItems = computed(() => this.orders().slice(this.first(), this.first() + this.window().visible));
  protected readonly badge = computed(() => arrowBadges(this.orders(), this.first(), this.window().visible));

  constructor() {
    addIcons({ chevronBackOutline, chevronForwardOutline });
    const host = inject(ElementRef<HTMLElement>).nativeElement as HTMLElement;
    const sizes = new ResizeObserver(([entry]) => this.width.set(Math.round(entry.contentRect.width)));
    sizes.observe(host);
    inject(DestroyRef).onDestroy(() => sizes.disconnect());
  }

  protected move(step: number): void {
    this.first.update((first) => Math.min(this.window().maxFirst, Math.max(0, first + step)));
  }

  protected select(item: OrderNavigationItem): void {
    this.selected.set(item.displayNumber - 1);
    this.orderSelected.emit(item);
  }
}
