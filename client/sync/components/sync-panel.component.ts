import { formatNumber } from '@angular/common';
import { ChangeDetectionStrategy, Component, DestroyRef, computed, effect, inject, input, signal, untracked } from '@angular/core';
import { IonProgressBar } from '../../core/ionic/ionic';
import { TranslocoService } from '@jsverse/transloco';

import { injectTextsVersion } from '../../core/i18n/texts-version';
import type { SynchronizationProgress } from '../progress/progress-record';
import { MONOTONIC_CLOCK } from '../progress/synchronization-progress.service';
import { type Translate, countOf, transferLine } from './sync-texts';

/**
 * How often the panel redraws a run's figures. A run reports progress many times a frame, and while
 * the ticker line runs at the bottom, every redraw up here makes the compositor redraw the whole
 * window (it redraws one rectangle around all changes), which in software GL took several cores.
 */
export const PANEL_REFRESH_MS = 250;

interface PanelView {
  readonly task: string;
  /** 0 to 1; absent while the byte total is unknown. */
  readonly value: number | undefined;
  readonly counts: string | undefined;
  readonly transfer: string | undefined;
  readonly current: string | undefined;
}

/** What the running synchronisation is doing; empty until a task has named itself. */
@Component({
  selector: 'tamorlink-sync-panel',
  imports: [IonProgressBar],
  template: `
    @if (view(); as shown) {
      <div class="sync-panel-line sync-panel-task"><strong>{{ shown.task }}</strong></div>
      @if (shown.value === undefined) {
        <ion-progress-bar id="sync-progress-bar" type="indeterminate" />
      } @else {
        <ion-progress-bar id="sync-progress-bar" type="determinate" [value]="shown.value" />
      }
      @if (shown.counts) {
        <div class="sync-panel-line sync-panel-counts">
          <strong class="sync-panel-count">{{ shown.counts }}</strong>
          @if (shown.transfer) {
            <span class="sync-panel-transfer">{{ shown.transfer }}</span>
          }
        </div>
        @if (shown.current) {
          <div class="sync-panel-line sync-panel-current">{{ shown.current }}</div>
        }
      }
    }
  `,
  styles: `
    :host {
      display: block;
      pointer-events: none;
    }
    :host(.show-in-widget) {
      margin: 2px 8px 8px;
    }
    .sync-panel-line {
      white-space: nowrap;
      overflow: hidden;
      text-overflow: ellipsis;
    }
    ion-progress-bar {
      margin: 4px 0;
    }
    /* The bar steps with the figures: its easing would keep the window redrawing between them. */
    ion-progress-bar::part(progress),
    ion-progress-bar::part(track) {
      transition: none;
    }
    /* The bar shows no buffer, but its dots would run behind it and redraw it every frame. */
    ion-progress-bar::part(stream) {
      display: none;
    }
    .sync-panel-counts {
      display: flex;
      gap: 8px;
    }
    .sync-panel-count {
      flex: none;
    }
    .sync-panel-transfer {
      flex: 1 1 auto;
      min-width: 0;
      overflow: hidden;
      text-overflow: ellipsis;
      color: var(--ion-color-medium);
    }
  `,
  host: { class: 'smallprint', '[class.show-in-widget]': 'isWidget()' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SyncPanelComponent {
  readonly synchronizationProgress = input.required<SynchronizationProgress | undefined>();
  readonly isWidget = input(false);

  private readonly texts = inject(TranslocoService);
  private readonly textsVersion = injectTextsVersion();

  /** The progress as drawn: at most every PANEL_REFRESH_MS; a new task, the first record and the end show at once. */
  private readonly shown = signal<SynchronizationProgress | undefined>(undefined);

  constructor() {
    const clock = inject(MONOTONIC_CLOCK);
    let drawnAt = Number.NEGATIVE_INFINITY;
    let pending: ReturnType<typeof setTimeout> | undefined;
    const draw = (progress: SynchronizationProgress | undefined) => {
      drawnAt = clock();
      this.shown.set(progress);
    };
    effect(() => {
      const progress = this.synchronizationProgress();
      untracked(() => {
        const drawn = this.shown();
        const wait = PANEL_REFRESH_MS - (clock() - drawnAt);
        if (wait <= 0 || !drawn || !progress || drawn.taskDescription !== progress.taskDescription) {
          clearTimeout(pending);
          pending = undefined;
          draw(progress);
        } else if (pending === undefined) {
          pending = setTimeout(() => {
            pending = undefined;
            draw(this.synchronizationProgress());
          }, wait);
        }
      });
    });
    inject(DestroyRef).onDestroy(() => clearTimeout(pending));
  }

  protected readonly view = computed<PanelView | undefined>(() => {
    this.textsVersion();
    const progress = this.shown();
    if (!progress?.taskDescription) return undefined;
    const t: Translate = (key, params) => this.texts.translate(key, params);
    const locale = this.texts.getActiveLang();
    const totalFiles = countOf(progress.totalFileCount);
    const currentFiles = countOf(progress.currentFileCount);
    const percentage = countOf(progress.currentFilePercentage);
    const counts =
      totalFiles > 0
        ? t('synchronizationUserInterface.loadingProgress', {
            currentFileCount: formatNumber(currentFiles, locale, '1.0-0'),
            totalFileCount: formatNumber(totalFiles, locale, '1.0-0'),
          })
        : undefined;
    return {
      task: t(progress.taskDescription),
      value: countOf(progress.totalByteCount) > 0 ? Math.min(Math.max(percentage, 0), 100) * 0.01 : undefined,
      counts,
      transfer: totalFiles > 0 ? transferLine(t, progress, locale) : undefined,
      current:
        totalFiles > 0 && currentFiles < totalFiles
          ? t('synchronizationUserInterface.currentlyLoading', { currentFileLabel: progress.currentFileLabel ?? '' })
          : undefined,
    };
  });
}
