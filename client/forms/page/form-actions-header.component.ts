import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterRenderEffect,
  computed,
  inject,
  signal,
  viewChild,
} from '@angular/core';
import { IonButton, IonContent, IonIcon, IonItem, IonLabel, IonList, IonPopover } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { IconComponent } from '../../ui-components/icon/icon.component';
import { type FormActionEntry, fittingActionCount, formActionEntries } from './form-actions';
import { FormDataService } from './form-data.service';

/** The actions of the open form: as many as fit in the bar, the rest in a popover. */
@Component({
  selector: 'client-pages-forms-form-actions-header',
  imports: [IconComponent, IonButton, IonIcon, IonPopover, IonContent, IonList, IonItem, IonLabel, TranslocoPipe],
  template: `
    @if (data.currentForm()) {
      <div #bar class="actions-bar">
        @for (entry of entries().slice(0, shownCount()); track entry.action) {
          <button type="button" class="form-action" [attr.data-action]="entry.action" [disabled]="entry.disabled" (click)="run(entry)">
            <tamorlink-ui-components-icon [icon]="entry.icon" [externalIcon]="entry.externalIcon" />
            <span>{{ entry.titleKey | transloco }}</span>
          </button>
        }
        @if (shownCount() < entries().length) {
          <ion-button id="form-actions-more" class="form-actions-more" fill="clear" (click)="moreOpen.set(true)">
            <ion-icon slot="icon-only" name="ellipsis-horizontal-outline" aria-hidden="true" />
          </ion-button>
          <ion-popover trigger="form-actions-more" [isOpen]="moreOpen()" [showBackdrop]="false" (didDismiss)="moreOpen.set(false)" class="form-actions-popover">
            <ng-template>
              <ion-content>
                <ion-list>
                  @for (entry of entries().slice(shownCount()); track entry.action) {
                    <ion-item button [attr.data-action]="entry.action" [disabled]="entry.disabled" (click)="moreOpen.set(false); run(entry)">
                      <tamorlink-ui-components-icon slot="start" [icon]="entry.icon" [externalIcon]="entry.externalIcon" />
                      <ion-label>{{ entry.titleKey | transloco }}</ion-label>
                    </ion-item>
                  }
                </ion-list>
              </ion-content>
            </ng-template>
          </ion-popover>
        }
      </div>
      <!-- Measures every action at its natural width. -->
      <div #measure class="actions-measure" aria-hidden="true">
        @for (entry of entries(); track entry.action) {
          <span class="form-action">
            <tamorlink-ui-components-icon [icon]="entry.icon" [externalIcon]="entry.externalIcon" />
            <span>{{ entry.titleKey | transloco }}</span>
          </span>
        }
      </div>
    }
  `,
  styles: `
    :host {
      display: block;
      position: relative;
    }
    .actions-bar {
      display: flex;
      align-items: center;
      height: 36px;
      border-bottom: 1px solid var(--ion-color-light-shade);
      overflow: hidden;
    }
    .form-action {
      display: inline-flex;
      align-items: center;
      gap: 6px;
      flex: 0 0 auto;
      height: 36px;
      padding: 0 15px;
      background: none;
      border: 0;
      font: inherit;
      font-size: 16px;
      white-space: nowrap;
      color: var(--ion-color-primary);
      cursor: pointer;
    }
    .form-action:disabled {
      opacity: 0.5;
      cursor: default;
    }
    .form-actions-more {
      width: 36px;
      margin: 0 0 0 auto;
    }
    .actions-measure {
      position: absolute;
      visibility: hidden;
      pointer-events: none;
      top: 0;
      left: 0;
      display: flex;
      white-space: nowrap;
    }
    .form-actions-popover {
      --width: 300px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FormActionsHeaderComponent {
  protected readonly data = inject(FormDataService);
  private readonly bar = viewChild<ElementRef<HTMLElement>>('bar');
  private readonly measure = viewChild<ElementRef<HTMLElement>>('measure');

  protected readonly entries = computed(() => formActionEntries(this.data.openState(), this.data.formValid(), this.data.busy()));
  private readonly barWidth = signal(0);
  private readonly widths = signal<number[]>([]);
  protected readonly shownCount = computed(() => (this.barWidth() === 0 ? this.entries().length : fittingActionCount(this.widths(), this.barWidth())));
  protected readonly moreOpen = signal(false);

  constructor() {
    const observer = new ResizeObserver(() => this.remeasure());
    inject(DestroyRef).onDestroy(() => observer.disconnect());
    let observed: HTMLElement | undefined;
    afterRenderEffect(() => {
      this.entries();
      const bar = this.bar()?.nativeElement;
      if (bar !== observed) {
        if (observed) observer.unobserve(observed);
        if (bar) observer.observe(bar);
        observed = bar;
      }
      this.remeasure();
    });
  }

  protected run(entry: FormActionEntry): void {
    if (entry.disabled) return;
    void this.data.onMenuItemAction(entry.action);
  }

  private remeasure(): void {
    const bar = this.bar()?.nativeElement;
    const measure = this.measure()?.nativeElement;
    if (!bar || !measure) return;
    const widths = [...measure.children].map((child) => (child as HTMLElement).getBoundingClientRect().width);
    if (widths.join() !== this.widths().join()) this.widths.set(widths);
    if (bar.clientWidth !== this.barWidth()) this.barWidth.set(bar.clientWidth);
  }
}
