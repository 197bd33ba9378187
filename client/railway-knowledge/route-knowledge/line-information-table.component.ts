import { ChangeDetectionStrategy, Component, computed, effect, inject, input, signal, untracked } from '@angular/core';
import { IonIcon } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import type { LineGroup, LineInformation } from '../backend/railway-models';
import { RouteKnowledgeService } from '../backend/route-knowledge.service';
import { RailwayKnowledgeViews } from '../stores/knowledge-kinds';
import { KnowledgeViewStore } from '../stores/knowledge-view.store';
import { SegmentTableComponent } from './segment-table.component';

/** The lines of an open group; made anew with each opening, so each opening fetches. */
@Component({
  selector: 'client-pages-railway-knowledge-route-knowledge-line-information-table',
  imports: [IonIcon, SegmentTableComponent, TranslocoPipe],
  template: `
    <table class="knowledge-table line-table">
      <thead>
        <tr>
          <th class="expander"></th>
          <th>{{ overviewLabel() | transloco }}</th>
          <th>{{ 'railwayKnowledge.tableColumn.start' | transloco }}</th>
          <th>{{ 'railwayKnowledge.tableColumn.destination' | transloco }}</th>
          <th>{{ 'railwayKnowledge.tableColumn.lastDriven' | transloco }}</th>
          <th>{{ 'railwayKnowledge.tableColumn.validUntil' | transloco }}</th>
          <th>{{ 'railwayKnowledge.tableColumn.coverage' | transloco }}</th>
          <th>{{ 'railwayKnowledge.tableColumn.validCoverage' | transloco }}</th>
        </tr>
      </thead>
      <tbody>
        @for (line of shownLines(); track line.lineId) {
          <tr class="line-row" [attr.data-line-id]="line.lineId" (click)="toggle(line)">
            <td class="expander"><ion-icon [name]="openLine() === line ? 'chevron-up-outline' : 'chevron-down-outline'" /></td>
            <td>{{ line.lineName }}</td>
            <td>{{ line.start }}</td>
            <td>{{ line.destination }}</td>
            <td>{{ line.lastDriven }}</td>
            <td>{{ line.validUntil }}</td>
            <td>{{ line.coverage }} %</td>
            <td>{{ line.validCoverage }} %</td>
          </tr>
          @if (openLine() === line) {
            <tr class="line-segments">
              <td colspan="8"><client-pages-railway-knowledge-route-knowledge-user-segment-information-table [line]="line" /></td>
            </tr>
          }
        }
      </tbody>
    </table>
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class LineInformationTableComponent {
  readonly group = input.required<LineGroup>();
  private readonly service = inject(RouteKnowledgeService);
  private readonly view = inject(KnowledgeViewStore);
  private readonly lines = signal<readonly LineInformation[]>([]);
  private loads = 0;

  protected readonly openLine = signal<LineInformation | undefined>(undefined);
  protected readonly shownLines = computed(() =>
    this.view.filterForSoonExpiringKnowledge() ? this.lines().filter((line) => line.hasSoonExpiringKnowledge) : this.lines(),
  );
  protected readonly overviewLabel = computed(() =>
    this.view.railwayKnowledgeOverviewState() === RailwayKnowledgeViews.Line ? 'railwayKnowledge.tableColumn.line' : 'railwayKnowledge.tableColumn.route',
  );

  constructor() {
    effect(() => {
      const group = this.group();
      untracked(() => void this.load(group));
    });
  }

  protected toggle(line: LineInformation): void {
    this.openLine.set(this.openLine() === line ? undefined : line);
  }

  private async load(group: LineGroup): Promise<void> {
    const load = ++this.loads;
    this.openLine.set(undefined);
    let lines: readonly LineInformation[] = [];
    try {
      lines = await this.service.getLineInformationForGroup(group);
    } catch {
      // No rows and no message; opening the group again retries.
    }
    if (load === this.loads) this.lines.set(lines);
  }
}
