import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterEveryRender,
  afterNextRender,
  computed,
  inject,
  input,
  output,
  viewChild,
} from '@angular/core';

import type { SplitDirection } from './split-position';

/** Above the order frame (99), below Ionic's overlays. */
export const GUTTER_OVERLAY_Z_INDEX = 100;
export const GUTTER_OVERLAY_CLASS = 'splitter-gutter-overlay';

// Events after which the gutter may have moved or been covered without a rendering of ours.
const RELAYOUT_EVENTS = [
  'transitionend',
  'ionModalDidPresent',
  'ionModalDidDismiss',
  'ionAlertDidPresent',
  'ionAlertDidDismiss',
  'ionPopoverDidPresent',
  'ionPopoverDidDismiss',
  'ionLoadingDidPresent',
  'ionLoadingDidDismiss',
  'ionMenuDidOpen',
  'ionMenuDidClose',
];

/**
 * The draggable bar between two splitter areas. The pointer is caught by a transparent overlay in
 * the document body over the bar's touch area, so a drag works over frames and viewers that
 * would otherwise take the pointer.
 */
@Component({
  selector: 'tamorlink-ui-components-splitter-gutter',
  template: `
    <div class="gutter-grabber">
      <div #touchArea class="gutter-touch-area"></div>
    </div>
  `,
  styles: `
    :host {
      position: relative;
      z-index: 1;
      flex: none;
      display: flex;
      align-items: center;
      justify-content: center;
      background: var(--ion-color-dark);
    }
    :host-context(.ion-palette-dark) {
      background: #a9a9a9;
    }
    .gutter-grabber {
      position: relative;
      background: var(--ion-color-light);
      border-radius: 2px;
    }
    :host(.gutter-horizontal) .gutter-grabber {
      width: 3px;
      height: 32px;
      margin: 16px 0;
    }
    :host(.gutter-vertical) .gutter-grabber {
      width: 32px;
      height: 3px;
      margin: 0 16px;
    }
    .gutter-touch-area {
      position: absolute;
      left: 50%;
      top: 50%;
      width: max(100%, var(--gutter-touch-size));
      height: max(100%, var(--gutter-touch-size));
      transform: translate(-50%, -50%);
    }
  `,
  host: {
    '[class.gutter-horizontal]': "direction() === 'horizontal'",
    '[class.gutter-vertical]': "direction() === 'vertical'",
    '[style.width.px]': "direction() === 'horizontal' ? gutterWidth() : null",
    '[style.height.px]': "direction() === 'vertical' ? gutterWidth() : null",
    '[style.--gutter-touch-size]': "touchSize() + 'px'",
  },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SplitterGutterComponent {
  readonly direction = input<SplitDirection>('horizontal');
  readonly gutterWidth = input(10);
  readonly dragStart = output<number>();
  readonly dragMove = output<number>();
  readonly dragEnd = output<number>();

  readonly touchSize = computed(() => Math.max(20, this.gutterWidth()));

  private readonly host = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
  private readonly touchArea = viewChild.required<ElementRef<HTMLElement>>('touchArea');
  private overlay: HTMLElement | undefined;
  private placed = '';
  private dragging = false;
  private lastCoordinate = 0;
  private savedCursor: string | undefined;
  private readonly stopListening: (() => void)[] = [];
  private stopDrag: (() => void) | undefined;

  constructor() {
    afterEveryRender(() => this.placeOverlay());
    afterNextRender(() => {
      const relayout = () => this.placeOverlay();
      window.addEventListener('resize', relayout);
      this.stopListening.push(() => window.removeEventListener('resize', relayout));
      for (const name of RELAYOUT_EVENTS) {
        document.addEventListener(name, relayout, true);
        this.stopListening.push(() => document.removeEventListener(name, relayout, true));
      }
      const observer = new ResizeObserver(relayout);
      observer.observe(this.host);
      observer.observe(document.body);
      this.stopListening.push(() => observer.disconnect());
    });
    inject(DestroyRef).onDestroy(() => {
      this.stopDrag?.();
      this.restoreCursor();
      for (const stop of this.stopListening.splice(0)) stop();
      this.overlay?.remove();
      this.overlay = undefined;
    });
  }

  private get cursor(): string {
    return this.direction() === 'horizontal' ? 'ew-resize' : 'ns-resize';
  }

  private coordinate(point: { clientX: number; clientY: number }): number {
    return this.direction() === 'horizontal' ? point.clientX : point.clientY;
  }

  /** Lays the overlay over the touch area, or hides it while the gutter is hidden or covered. */
  placeOverlay(): void {
    if (this.dragging) return;
    const overlay = this.ensureOverlay();
    const area = this.touchArea().nativeElement;
    const { left, top, width, height } = area.getBoundingClientRect();
    const shown = width > 0 && this.host.checkVisibility() && !this.isCovered(left + width / 2, top + height / 2);
    const placement = shown ? `${left},${top},${width},${height},${this.cursor}` : 'hidden';
    if (placement === this.placed) return;
    this.placed = placement;
    Object.assign(overlay.style, shown
      ? { display: 'block', left: `${left}px`, top: `${top}px`, width: `${width}px`, height: `${height}px`, cursor: this.cursor }
      : { display: 'none' });
  }

  /** Whether something other than this gutter lies on top at the point. */
  private isCovered(x: number, y: number): boolean {
    if (x < 0 || y < 0 || x >= window.innerWidth || y >= window.innerHeight) return true;
    const top = document.elementsFromPoint(x, y).find((element) => element !== this.overlay);
    return !top || !this.host.contains(top);
  }

  private ensureOverlay(): HTMLElement {
    if (this.overlay) return this.overlay;
    const overlay = document.createElement('div');
    overlay.className = GUTTER_OVERLAY_CLASS;
    Object.assign(overlay.style, { position: 'fixed', zIndex: String(GUTTER_OVERLAY_Z_INDEX), background: 'transparent', touchAction: 'none', display: 'none' });
    overlay.addEventListener('mousedown', (event) => this.onMouseDown(event));
    overlay.addEventListener('touchstart', (event) => this.onTouchStart(event), { passive: false });
    document.body.appendChild(overlay);
    this.overlay = overlay;
    return overlay;
  }

  private handled(event: Event): void {
    event.preventDefault();
    event.stopPropagation();
  }

  private onMouseDown(event: MouseEvent): void {
    if (event.button !== 0 || this.dragging) return;
    this.handled(event);
    this.begin(this.coordinate(event));
    this.savedCursor = document.body.style.cursor;
    document.body.style.cursor = this.cursor;
    const move = (next: MouseEvent) => {
      this.handled(next);
      this.dragMove.emit(this.coordinate(next));
    };
    const up = (next: MouseEvent) => {
      this.handled(next);
      this.finish();
      this.dragEnd.emit(this.coordinate(next));
    };
    document.addEventListener('mousemove', move, true);
    document.addEventListener('mouseup', up, true);
    this.stopDrag = () => {
      document.removeEventListener('mousemove', move, true);
      document.removeEventListener('mouseup', up, true);
    };
  }

  private onTouchStart(event: TouchEvent): void {
    if (event.touches.length !== 1 || this.dragging) return;
    this.handled(event);
    this.lastCoordinate = this.coordinate(event.touches[0]);
    this.begin(this.lastCoordinate);
    const move = (next: TouchEvent) => {
      if (next.touches.length !== 1) return;
      this.handled(next);
      this.lastCoordinate = this.coordinate(next.touches[0]);
      this.dragMove.emit(this.lastCoordinate);
    };
    const end = (next: TouchEvent) => {
      this.handled(next);
      this.finish();
      this.dragEnd.emit(this.lastCoordinate);
    };
    const options = { capture: true, passive: false };
    document.addEventListener('touchmove', move, options);
    document.addEventListener('touchend', end, options);
    document.addEventListener('touchcancel', end, options);
    this.stopDrag = () => {
      document.removeEventListener('touchmove', move, options);
      document.removeEventListener('touchend', end, options);
      document.removeEventListener('touchcancel', end, options);
    };
  }

  private begin(coordinate: number): void {
    this.dragging = true;
    this.dragStart.emit(coordinate);
  }

  private finish(): void {
    this.stopDrag?.();
    this.stopDrag = undefined;
    this.restoreCursor();
    this.dragging = false;
    this.placed = '';
  }

  private restoreCursor(): void {
    if (this.savedCursor === undefined) return;
    document.body.style.cursor = this.savedCursor;
    this.savedCursor = undefined;
  }
}
