import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterEveryRender,
  afterNextRender,
  afterRenderEffect,
  computed,
  inject,
  signal,
  viewChild,
} from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { TranslocoPipe, TranslocoService } from '@jsverse/transloco';
import { map } from 'rxjs';

import { MenuItemStore } from '../../ui-components/side-menu-model/menu-item.store';
import type { MenuItem } from '../../ui-components/side-menu-model/menu-item';
import { ScrollState, scrollStateOf } from './scroll-state';
import { SideMenuArrowButtonComponent } from './side-menu-arrow-button.component';
import { SideMenuItemComponent } from './side-menu-item.component';
import { SideMenuSearchButtonComponent } from './side-menu-search-button.component';
import { SideMenuSectionComponent } from './side-menu-section.component';
import { SideMenuSeparatorComponent } from './side-menu-separator.component';
import { SideMenuService } from './side-menu.service';

const HOME_TITLE_KEY = 'sideMenu.entries.homePage';
// A smooth scroll may still be moving on the next frame; look once more when it has settled.
const SETTLE_RECHECK_MS = 250;

/** The home entry and the scrolling list of groups with their scroll arrows and edge fades. */
@Component({
  selector: 'tamorlink-ui-components-side-menu-items',
  imports: [
    SideMenuArrowButtonComponent,
    SideMenuItemComponent,
    SideMenuSearchButtonComponent,
    SideMenuSectionComponent,
    SideMenuSeparatorComponent,
    TranslocoPipe,
  ],
  templateUrl: './side-menu-items.component.html',
  styleUrl: './side-menu-items.component.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SideMenuItemsComponent {
  protected readonly groups = inject(MenuItemStore).menuItemGroups;
  private readonly mode = inject(SideMenuService).mode;
  private readonly scrollArea = viewChild.required<ElementRef<HTMLElement>>('scrollArea');
  private readonly scrollContent = viewChild.required<ElementRef<HTMLElement>>('scrollContent');
  private readonly scrollState = signal<ScrollState>({ atTop: true, atBottom: true }, {
    equal: (a, b) => a.atTop === b.atTop && a.atBottom === b.atBottom,
  });

  readonly atTop = computed(() => this.scrollState().atTop);
  readonly atBottom = computed(() => this.scrollState().atBottom);

  private readonly texts = inject(TranslocoService);
  private readonly homeTitle = toSignal(
    this.texts.selectTranslate(HOME_TITLE_KEY).pipe(map((text: string) => (text && text !== HOME_TITLE_KEY ? text : 'Home'))),
    { initialValue: 'Home' },
  );
  protected readonly homeItem = computed<MenuItem>(() => ({
    title: this.homeTitle(),
    icon: 'home-outline',
    externalIcon: false,
    url: '/home',
  }));

  private readonly timers = new Set<ReturnType<typeof setTimeout>>();

  constructor() {
    afterEveryRender(() => this.updateScrollState());
    afterRenderEffect(() => {
      this.groups();
      this.mode();
      this.updateScrollState();
    });
    const destroyRef = inject(DestroyRef);
    afterNextRender(() => {
      if (typeof ResizeObserver === 'undefined') return;
      const observer = new ResizeObserver(() => this.updateScrollState());
      // The list's box and what it holds: headings collapse and grow without a rendering.
      observer.observe(this.scrollArea().nativeElement);
      observer.observe(this.scrollContent().nativeElement);
      destroyRef.onDestroy(() => observer.disconnect());
    });
    destroyRef.onDestroy(() => this.timers.forEach(clearTimeout));
  }

  updateScrollState(): void {
    this.scrollState.set(scrollStateOf(this.scrollArea().nativeElement));
  }

  scrollTo(edge: 'top' | 'bottom'): void {
    const area = this.scrollArea().nativeElement;
    area.scrollTo({ top: edge === 'top' ? 0 : area.scrollHeight, behavior: 'smooth' });
    requestAnimationFrame(() => this.updateScrollState());
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      this.updateScrollState();
    }, SETTLE_RECHECK_MS);
    this.timers.add(timer);
  }
}
