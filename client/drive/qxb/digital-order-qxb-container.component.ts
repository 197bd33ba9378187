import { ChangeDetectionStrategy, Component, DestroyRef, ElementRef, inject } from '@angular/core';

import { DriveStore } from '../drive.store';

/**
 * Marks where the QXB order frame is to be shown: it fills its parent and reports its place
 * whenever its size changes, and withdraws it while it has no size and when it goes.
 */
@Component({
  selector: 'tamorlink-ui-components-digital-order-qxb-container',
  template: '',
  styles: `
    :host {
      display: block;
      position: absolute;
      top: 0;
      left: 0;
      right: var(--ion-safe-area-right, 0);
      bottom: var(--ion-safe-area-bottom, 0);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DigitalOrderQxbContainerComponent {
  constructor() {
    const drive = inject(DriveStore);
    const element = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
    const sizes = new ResizeObserver((entries) => {
      const { width, height } = entries[entries.length - 1].contentRect;
      if (width > 0 && height > 0) drive.showDigitalOrder(element);
      else drive.hideDigitalOrder(element);
    });
    sizes.observe(element);
    inject(DestroyRef).onDestroy(() => {
      sizes.disconnect();
      drive.hideDigitalOrder(element);
    });
  }
}
