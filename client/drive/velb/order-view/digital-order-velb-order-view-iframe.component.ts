import { ChangeDetectionStrategy, Component, DestroyRef, ElementRef, computed, effect, inject, input, output, untracked, viewChild } from '@angular/core';
import { DomSanitizer } from '@angular/platform-browser';

import { DarkModeService } from '../../../core/window/dark-mode.service';
import { DriveStore } from '../../drive.store';
import { DigitalOrderVelbStore } from '../digital-order-velb.store';
import type { DigitalOrder } from '../order-list';
import { type OrderScrollState, orderDocument } from './order-view-state';

/** The order's document, inert (no scripts, forms or navigation), reporting how far it was read. */
@Component({
  selector: 'tamorlink-ui-components-digital-order-velb-order-view-iframe',
  template: `
    @for (shown of [order()]; track shown.id) {
      <iframe
        class="order-document"
        sandbox="allow-same-origin"
        [srcdoc]="document()"
        [title]="'Digital order ' + shown.id"
        [class.dark]="dark()"
        [class.dragging]="drive.splitAreaDragging()"
        (load)="watch($any($event.target))"
        #frame
      ></iframe>
    }
  `,
  styles: `
    :host {
      display: block;
      width: 100%;
      height: 100%;
    }
    .order-document {
      width: 100%;
      height: 100%;
      border: 0;
      display: block;
    }
    .dark {
      filter: invert(1) hue-rotate(-180deg);
    }
    .dragging {
      pointer-events: none;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DigitalOrderVelbOrderViewIframeComponent {
  readonly order = input.required<DigitalOrder>();
  readonly scrollStateChange = output<OrderScrollState>();

  protected readonly drive = inject(DriveStore);
  private readonly css = inject(DigitalOrderVelbStore).cssStyle;
  private readonly sanitizer = inject(DomSanitizer);
  protected readonly dark = inject(DarkModeService).darkModeActive;
  // As given: the sandbox keeps the order inert; the sanitiser would drop its head, styles and markup.
  private readonly documentText = computed(() => orderDocument(this.css(), this.order().contentHtml));
  // Wrapped only when the text changes: a new wrapper would load the frame again and lose the reading.
  protected readonly document = computed(() => this.sanitizer.bypassSecurityTrustHtml(this.documentText()));
  private readonly host = inject(ElementRef<HTMLElement>).nativeElement as HTMLElement;
  private readonly frame = viewChild<ElementRef<HTMLIFrameElement>>('frame');

  private teardown: (() => void) | undefined;
  private lastSize: string | undefined;
  private sizeChangePending = false;

  constructor() {
    const resize = new ResizeObserver(() => this.checkSize());
    resize.observe(this.host);
    let wasDragging = false;
    effect(() => {
      const dragging = this.drive.splitAreaDragging();
      untracked(() => {
        if (wasDragging && !dragging) this.afterDrag();
        wasDragging = dragging;
      });
    });
    inject(DestroyRef).onDestroy(() => {
      resize.disconnect();
      this.teardown?.();
    });
  }

  protected watch(frame: HTMLIFrameElement): void {
    if (!frame.isConnected) return;
    this.teardown?.();
    this.teardown = undefined;
    const doc = frame.contentDocument;
    const win = frame.contentWindow as (Window & typeof globalThis) | null;
    // Only the inline document is watched; anything else never counts as read.
    if (!doc || !win || doc.URL !== 'about:srcdoc' || !doc.scrollingElement) return;
    const scroller = doc.scrollingElement;
    const end = doc.createElement('div');
    end.style.height = '1px';
    (doc.body ?? doc.documentElement).appendChild(end);
    const report = (intersecting = false) => {
      if (!frame.isConnected || frame.contentDocument !== doc || scroller.clientHeight <= 0 || this.drive.splitAreaDragging()) return;
      const overflow = scroller.scrollHeight - scroller.clientHeight;
      const scrollable = overflow > 1;
      const atBottom = !scrollable || intersecting || overflow - scroller.scrollTop <= 1;
      const sizeChanged = this.sizeChangePending;
      this.sizeChangePending = false;
      this.scrollStateChange.emit(sizeChanged ? { scrollable, atBottom, sizeChanged } : { scrollable, atBottom });
    };
    const onScroll = () => report();
    win.addEventListener('scroll', onScroll, { passive: true });
    // The sandbox still lets a clicked link load another page into the frame itself, and no listener
    // runs in a document without scripts: aimed at the top page, which the sandbox refuses, the order stays.
    for (const link of doc.querySelectorAll('a[href], area[href]')) link.setAttribute('target', '_top');
    const intersection = new win.IntersectionObserver((entries) => report(entries.some((entry) => entry.isIntersecting)), { threshold: 0 });
    intersection.observe(end);
    this.rearm = () => {
      intersection.unobserve(end);
      intersection.takeRecords();
      intersection.observe(end);
    };
    this.report = report;
    this.teardown = () => {
      win.removeEventListener('scroll', onScroll);
      intersection.disconnect();
      this.rearm = undefined;
      this.report = undefined;
    };
    report();
  }

  private rearm: (() => void) | undefined;
  private report: (() => void) | undefined;

  /** A frame resized under a splitter drag may keep its old picture until it is laid out anew. */
  private afterDrag(): void {
    const frame = this.frame()?.nativeElement;
    const scroller = frame?.contentDocument?.scrollingElement;
    if (frame) {
      const top = scroller?.scrollTop ?? 0;
      frame.style.display = 'none';
      void frame.offsetHeight;
      frame.style.display = '';
      if (scroller) scroller.scrollTop = top;
    }
    this.checkSize();
  }

  private checkSize(): void {
    if (this.drive.splitAreaDragging()) return;
    const size = `${Math.round(this.host.clientWidth)}x${Math.round(this.host.clientHeight)}`;
    if (size === this.lastSize) return;
    const first = this.lastSize === undefined;
    this.lastSize = size;
    if (!first) this.sizeChangePending = true;
    this.report?.();
    if (!first) this.rearm?.();
  }
}
