import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { IonCheckbox } from 'ionic-standalone-part/directives/checkbox';
import { TranslocoPipe } from '@jsverse/transloco';

import { KNOWLEDGE_TABLE } from './knowledge-table';

/** The table of a station or loco-type knowledge page: all rows at once, a tick on the tickable ones. */
@Component({
  selector: 'client-pages-railway-knowledge-knowledge-table',
  imports: [IonCheckbox, TranslocoPipe],
  template: `
    <table class="knowledge-table" [attr.data-kind]="config.kind">
      <thead>
        <tr>
          @for (column of config.columns; track column.headerKey) {
            <th>{{ column.headerKey | transloco }}</th>
          }
          <th>{{ 'railwayKnowledge.tableColumn.update' | transloco }}</th>
        </tr>
      </thead>
      <tbody>
        @for (row of config.rows(); track config.rowId(row)) {
          <tr class="knowledge-row" [class]="config.rowClasses(row)" [attr.data-id]="config.rowId(row)">
            @for (column of config.columns; track column.headerKey) {
              <td>{{ column.cell(row) }}</td>
            }
            <td class="update-cell" (click)="toggle(row)">
              @if (config.tickable(row)) {
                <ion-checkbox
                  [checked]="config.ticks.selectedIds().has(config.rowId(row))"
                  (click)="$event.stopPropagation()"
                  (ionChange)="config.ticks.tick(config.rowId(row), $event.detail.checked)"
                />
              }
            </td>
          </tr>
        }
      </tbody>
    </table>
  `,
  styles: `
    :host {
      display: block;
      overflow-y: auto;
    }
    thead th {
      position: sticky;
      top: 0;
      z-index: 1;
    }
    .knowledge-row {
      height: 48px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class KnowledgeTableComponent {
  protected readonly config = inject(KNOWLEDGE_TABLE);

  protected toggle(row: unknown): void {
    if (!this.config.tickable(row)) return;
    const id = this.config.rowId(row);
    this.config.ticks.tick(id, !this.config.ticks.selectedIds().has(id));
  }
}
