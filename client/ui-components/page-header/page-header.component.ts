import { NgTemplateOutlet } from '@angular/common';
import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  EmbeddedViewRef,
  TemplateRef,
  ViewContainerRef,
  ViewEncapsulation,
  afterRenderEffect,
  computed,
  contentChildren,
  effect,
  inject,
  signal,
  untracked,
  viewChild,
} from '@angular/core';
import { IonButton, IonIcon, IonMenuButton, IonPopover, IonToolbar } from '../../core/ionic/ionic';

import { NetworkStatusService } from '../../core/device/network-status.service';
import { DriveStatusIconsComponent } from '../../drive/drive-status-icons.component';
import { UserStore } from '../../core/user/user.store';
import { DarkModeService } from '../../core/window/dark-mode.service';
import { PageHeaderButtonsComponent, PageHeaderButtonsContext } from './page-header-buttons.component';

/** Space kept free between the left and right areas before the end buttons fold. */
export const FOLD_MARGIN_PX = 50;

/** Where the one instance of the end buttons currently lives. */
type EndPlacement = 'bar' | 'measure' | 'popover';

/**
 * The header bar of every page. The end buttons are stamped once and their nodes are moved
 * between the bar, the invisible measuring row and the pop-over, so a page's controls keep their
 * state when the header folds and none of them runs twice.
 */
@Component({
  selector: 'tamorlink-ui-components-page-header',
  imports: [NgTemplateOutlet, IonToolbar, IonButton, IonIcon, IonMenuButton, IonPopover, DriveStatusIconsComponent],
  templateUrl: './page-header.component.html',
  styleUrl: './page-header.component.scss',
  // The page's own controls are styled here too, and they carry the page's style scope.
  encapsulation: ViewEncapsulation.None,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class PageHeaderComponent {
  private readonly darkMode = inject(DarkModeService);

  protected readonly currentUser = inject(UserStore).currentUser;
  protected readonly isOnline = inject(NetworkStatusService).isOnline;
  protected readonly darkModeActive = this.darkMode.darkModeActive;

  private readonly buttons = contentChildren(PageHeaderButtonsComponent, { descendants: true });
  protected readonly startTemplate = computed(() => this.buttons().find((b) => b.slot() === 'start')?.template());
  protected readonly endTemplate = computed(() => this.buttons().find((b) => b.slot() === 'end')?.template());
  protected readonly showLeftArea = computed(() => !!this.currentUser() || !!this.startTemplate());

  private readonly bar = viewChild.required<ElementRef<HTMLElement>>('bar');
  private readonly leftArea = viewChild<ElementRef<HTMLElement>>('leftArea');
  private readonly barEndHost = viewChild<ElementRef<HTMLElement>>('barEndHost');
  private readonly measureEndHost = viewChild.required<ElementRef<HTMLElement>>('measureEndHost');
  private readonly measureFixed = viewChild.required<ElementRef<HTMLElement>>('measureFixed');
  private readonly popoverEndHost = viewChild<ElementRef<HTMLElement>>('popoverEndHost');
  private readonly endAnchor = viewChild.required('endAnchor', { read: ViewContainerRef });

  private readonly toolbarWidth = signal<number | undefined>(undefined);
  private readonly leftWidth = signal(0);
  /** Width of the end buttons at full size (labels off); kept while they sit in the pop-over. */
  private readonly endWidth = signal(0);
  /** Width of the offline marker and the palette button. */
  private readonly fixedWidth = signal(0);

  readonly showPopoverMenu = computed(() => {
    const toolbar = this.toolbarWidth();
    return toolbar !== undefined && this.leftWidth() + this.endWidth() + this.fixedWidth() + FOLD_MARGIN_PX > toolbar;
  });

  protected readonly popoverOpen = signal(false);
  protected readonly popoverEvent = signal<Event | undefined>(undefined);
  private readonly placement = computed<EndPlacement>(() => {
    if (!this.showPopoverMenu()) return 'bar';
    return this.popoverOpen() && this.popoverEndHost() ? 'popover' : 'measure';
  });

  private endView?: EmbeddedViewRef<PageHeaderButtonsContext>;
  private stampedFrom?: TemplateRef<PageHeaderButtonsContext>;
  private endLocation?: EndPlacement;
  private observer?: ResizeObserver;

  constructor() {
    effect(() => {
      // The ellipsis button is gone: a pop-over left open would point at nothing.
      if (!this.showPopoverMenu()) untracked(() => this.popoverOpen.set(false));
    });

    afterRenderEffect({
      write: () => {
        const template = this.endTemplate();
        const anchor = this.endAnchor();
        untracked(() => this.stampEndButtons(anchor, template));
        if (template) this.observe();
        this.placeEndButtons(this.placement());
      },
    });

    inject(DestroyRef).onDestroy(() => this.observer?.disconnect());
  }

  toggleDarkMode(): void {
    this.darkMode.toggleDarkMode();
  }

  protected openPopover(event: Event): void {
    this.popoverEvent.set(event);
    this.popoverOpen.set(true);
  }

  protected popoverClosed(): void {
    this.popoverOpen.set(false);
  }

  private stampEndButtons(anchor: ViewContainerRef, template: TemplateRef<PageHeaderButtonsContext> | undefined): void {
    if (this.stampedFrom === template) return;
    this.endView?.destroy();
    this.stampedFrom = template;
    this.endView = template ? anchor.createEmbeddedView(template, { showLabel: false }) : undefined;
    this.endLocation = undefined;
    if (!template) this.endWidth.set(0);
    // Rendered now, so that its nodes, blocks included, can be placed in this same pass.
    this.endView?.detectChanges();
  }

  private placeEndButtons(placement: EndPlacement): void {
    const view = this.endView;
    if (!view) return;
    const host = { bar: this.barEndHost(), measure: this.measureEndHost(), popover: this.popoverEndHost() }[placement]?.nativeElement;
    if (!host) return;
    for (const node of view.rootNodes as Node[]) {
      if (node.parentNode !== host) host.appendChild(node);
    }
    this.endLocation = placement;
    const showLabel = placement === 'popover';
    if (view.context.showLabel !== showLabel) {
      view.context.showLabel = showLabel;
      view.detectChanges();
    }
  }

  private observe(): void {
    const elements = [this.bar(), this.leftArea(), this.barEndHost(), this.measureEndHost(), this.measureFixed()]
      .filter((ref) => ref !== undefined)
      .map((ref) => ref.nativeElement);
    if (!this.observer) {
      if (typeof ResizeObserver === 'undefined') return;
      this.observer = new ResizeObserver(() => this.measure());
    }
    // Observing an element again is a no-op; the left area and the bar host may come and go.
    for (const element of elements) this.observer.observe(element);
  }

  private measure(): void {
    const width = (ref: ElementRef<HTMLElement> | undefined) => ref?.nativeElement.getBoundingClientRect().width ?? 0;
    this.toolbarWidth.set(width(this.bar()));
    this.leftWidth.set(this.showLeftArea() ? width(this.leftArea()) : 0);
    this.fixedWidth.set(width(this.measureFixed()));
    // Where the nodes are now, not where they are about to go.
    const placement = this.endLocation;
    if (placement === 'bar') this.endWidth.set(width(this.barEndHost()));
    else if (placement === 'measure') this.endWidth.set(width(this.measureEndHost()));
  }
}
