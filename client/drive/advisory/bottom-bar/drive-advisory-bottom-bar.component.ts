import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';

import { DateService } from '../../../core/clock/date.service';
import { DriveAdvisoryStore } from '../drive-advisory.store';
import { type SectionEntry, currentAdvice, sectionsOf } from './advisory-display';
import { DasAdviceViewComponent } from './das-advice-view.component';
import { FarsightRearviewBlocksComponent } from './farsight-rearview-blocks.component';
import { NoDascTrainComponent } from './no-dasc-train.component';

const sameSections = (a: readonly SectionEntry[], b: readonly SectionEntry[]) => JSON.stringify(a) === JSON.stringify(b);

/** Under every page while the advisory runs: the sections behind, the advice, the sections ahead. */
@Component({
  selector: 'tamorlink-ui-components-drive-advisory-bottom-bar',
  imports: [DasAdviceViewComponent, FarsightRearviewBlocksComponent, NoDascTrainComponent],
  template: `
    <div class="advisory-bar" id="drive-advisory-bar">
      <tamorlink-ui-components-drive-advisory-farsight-rearview-blocks direction="rearview" [blocks]="rearviewBlocks()" />
      @if (dasAdvice(); as advice) {
        <tamorlink-ui-components-drive-advisory-das-advice-view [dasAdvice]="advice" />
      } @else {
        <tamorlink-ui-components-drive-advisory-no-dasc-train />
      }
      <tamorlink-ui-components-drive-advisory-farsight-rearview-blocks direction="farsight" [blocks]="farsightBlocks()" />
    </div>
  `,
  styles: `
    :host {
      display: block;
      flex: 0 0 auto;
      container-type: inline-size;
      background: #161616;
      padding-bottom: var(--ion-safe-area-bottom, 0);
      --advisory-text: #fff;
      --advisory-advice-background: #07415a;
      --advisory-occupied: #e0bb2e;
    }
    .advisory-bar {
      display: grid;
      grid-template-columns: minmax(0, 1fr) fit-content(320px) minmax(0, 1fr);
      gap: 8px;
      height: 48px;
      padding: 0 16px;
      box-sizing: border-box;
      overflow: hidden;
      background: #161616;
      color: var(--advisory-text);
    }
    @container (max-width: 400px) {
      .advisory-bar {
        padding: 0 8px;
      }
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DriveAdvisoryBottomBarComponent {
  private readonly advisory = inject(DriveAdvisoryStore);
  private readonly dates = inject(DateService);
  // Validities are checked again on every tick of the clock.
  private readonly now = computed(() => this.dates.currentDate().getTime());

  protected readonly dasAdvice = computed(() => currentAdvice(this.advisory.dasC(), this.now()));
  protected readonly rearviewBlocks = computed(() => sectionsOf(this.advisory.farsightRearview(), 'rearview', this.now()), { equal: sameSections });
  protected readonly farsightBlocks = computed(() => sectionsOf(this.advisory.farsightRearview(), 'farsight', this.now()), { equal: sameSections });
}
