import { ChangeDetectionStrategy, Component, DestroyRef, ElementRef, afterNextRender, computed, inject, signal, viewChild } from '@angular/core';
import { TranslocoPipe } from '@jsverse/transloco';

import { fitRevokedWatermark } from './order-view-state';

interface Size {
  readonly width: number;
  readonly height: number;
}

const NO_SIZE: Size = { width: 0, height: 0 };
const sameSize = (a: Size, b: Size) => a.width === b.width && a.height === b.height;

/** "Revoked" across the document along its diagonal, as large as the area allows. */
@Component({
  selector: 'tamorlink-ui-components-order-view-iframe-revoked-watermark',
  imports: [TranslocoPipe],
  template: `
    @let fit = placement();
    <span #text class="text" [class.hidden]="!fit" [style.transform]="fit ? 'translate(-50%, -50%) rotate(' + fit.angle + 'rad) scale(' + fit.scale + ')' : null">{{
      'digitalOrderVelb.order.revoked' | transloco
    }}</span>
  `,
  styles: `
    :host {
      position: absolute;
      inset: 0;
      overflow: hidden;
      pointer-events: none;
    }
    .text {
      position: absolute;
      left: 50%;
      top: 50%;
      width: max-content;
      font-size: 100px;
      font-weight: bold;
      line-height: 1.2;
      opacity: 0.35;
      white-space: nowrap;
      text-align: center;
    }
    .hidden {
      visibility: hidden;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class OrderViewIframeRevokedWatermarkComponent {
  private readonly text = viewChild.required<ElementRef<HTMLElement>>('text');
  private readonly area = signal(NO_SIZE, { equal: sameSize });
  private readonly textSize = signal(NO_SIZE, { equal: sameSize });
  protected readonly placement = computed(() => fitRevokedWatermark(this.area(), this.textSize()));

  constructor() {
    const host = inject(ElementRef<HTMLElement>).nativeElement as HTMLElement;
    // Layout sizes, not the transformed box: the text's own size is what the fit scales.
    const sizes = new ResizeObserver(() => {
      this.area.set({ width: host.clientWidth, height: host.clientHeight });
      const text = this.text().nativeElement;
      this.textSize.set({ width: text.offsetWidth, height: text.offsetHeight });
    });
    sizes.observe(host);
    afterNextRender(() => sizes.observe(this.text().nativeElement));
    inject(DestroyRef).onDestroy(() => sizes.disconnect());
  }
}
