import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterNextRender,
  computed,
  inject,
  signal,
  viewChild,
} from '@angular/core';
import { Router } from '@angular/router';
import { IonBadge, IonButton, IonIcon, IonItem, IonLabel, IonList, IonPopover } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { isAtOrBelow, injectCurrentUrl } from '../../core/side-menu/current-url';
import { TrackedRideStore } from '../tracked-rides/tracked-ride.store';
import { KNOWLEDGE_TABS, type KnowledgeTab, fittingTabCount } from './knowledge-tabs';

/**
 * The area's tab bar. A hidden copy of all tabs over the bar's full width is measured; the tabs
 * that do not fit move into an overflow pop-over.
 */
@Component({
  selector: 'client-pages-railway-knowledge-main-nav',
  imports: [IonBadge, IonButton, IonIcon, IonItem, IonLabel, IonList, IonPopover, TranslocoPipe],
  template: `
    <nav class="main-nav-bar">
      @for (tab of shownTabs(); track tab.route) {
        <button type="button" class="main-nav-tab" [class.active]="isActive(tab)" [attr.data-route]="tab.route" (click)="open(tab)">
          {{ tab.textKey | transloco }}
          @if (badge(tab); as count) {
            <ion-badge class="main-nav-badge">{{ count }}</ion-badge>
          }
        </button>
      }
      @if (leftCount() < tabs.length) {
        <ion-button class="main-nav-more" fill="clear" (click)="openPopover($event)">
          <ion-icon slot="icon-only" name="ellipsis-horizontal-outline" />
        </ion-button>
      }
    </nav>
    <div class="main-nav-measure" aria-hidden="true" #measure>
      @for (tab of tabs; track tab.route) {
        <span class="main-nav-tab">
          {{ tab.textKey | transloco }}
          @if (badge(tab); as count) {
            <ion-badge class="main-nav-badge">{{ count }}</ion-badge>
          }
        </span>
      }
    </div>
    <ion-popover
      cssClass="main-nav-popover"
      style="--width: 300px"
      [isOpen]="popoverOpen()"
      [event]="popoverEvent()"
      [showBackdrop]="false"
      (didDismiss)="popoverOpen.set(false)"
    >
      <ng-template>
        <ion-list lines="none">
          @for (tab of hiddenTabs(); track tab.route) {
            <ion-item button [detail]="false" class="main-nav-popover-tab" [attr.data-route]="tab.route" (click)="open(tab)">
              <ion-label>{{ tab.textKey | transloco }}</ion-label>
              @if (badge(tab); as count) {
                <ion-badge slot="end" class="main-nav-badge">{{ count }}</ion-badge>
              }
            </ion-item>
          }
        </ion-list>
      </ng-template>
    </ion-popover>
  `,
  styleUrl: './main-nav.component.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class MainNavComponent {
  private readonly router = inject(Router);
  private readonly trackedRides = inject(TrackedRideStore);
  private readonly currentUrl = injectCurrentUrl();
  private readonly measure = viewChild.required<ElementRef<HTMLElement>>('measure');

  protected readonly tabs = KNOWLEDGE_TABS;
  readonly leftCount = signal(0);
  protected readonly shownTabs = computed(() => this.tabs.slice(0, this.leftCount()));
  protected readonly hiddenTabs = computed(() => this.tabs.slice(this.leftCount()));
  protected readonly popoverOpen = signal(false);
  protected readonly popoverEvent = signal<Event | undefined>(undefined);
  private readonly trackedRideCount = computed(() => this.trackedRides.trackedRides().length);

  constructor() {
    const destroyRef = inject(DestroyRef);
    // Each entry into the area shows a fresh count; a list not loaded yet fetches on its own.
    if (this.trackedRides.loaded()) void this.trackedRides.reload();
    afterNextRender(() => {
      if (typeof ResizeObserver === 'undefined') return;
      const copy = this.measure().nativeElement;
      const observer = new ResizeObserver(() => this.fit());
      // The tabs too: their widths change with the language while the bar keeps its own.
      for (const element of [copy, ...Array.from(copy.children)]) observer.observe(element);
      destroyRef.onDestroy(() => observer.disconnect());
    });
  }

  protected badge(tab: KnowledgeTab): number {
    const count = tab.trackedRidesBadge ? this.trackedRideCount() : 0;
    return count > 0 ? count : 0;
  }

  protected isActive(tab: KnowledgeTab): boolean {
    return isAtOrBelow(this.currentUrl(), tab.route);
  }

  protected openPopover(event: Event): void {
    this.popoverEvent.set(event);
    this.popoverOpen.set(true);
  }

  protected open(tab: KnowledgeTab): void {
    this.popoverOpen.set(false);
    void this.router.navigateByUrl(tab.route, { replaceUrl: true });
  }

  private fit(): void {
    const copy = this.measure().nativeElement;
    const widths = Array.from(copy.children, (tab) => tab.getBoundingClientRect().width);
    this.leftCount.set(fittingTabCount(widths, copy.getBoundingClientRect().width));
  }
}
