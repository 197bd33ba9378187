import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { IonIcon } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import type { LineGroup } from '../backend/railway-models';
import { RailwayKnowledgeViews } from '../stores/knowledge-kinds';
import { KnowledgeViewStore } from '../stores/knowledge-view.store';
import { LineGroupStore } from '../stores/line-group.store';
import { RailwaySystemsStore } from '../stores/railway-systems.store';
import { LineInformationTableComponent } from './line-information-table.component';

/** The line groups of the overview; the open one shows its lines beneath it. */
@Component({
  selector: 'client-pages-railway-knowledge-route-knowledge-line-group-overview-table',
  imports: [IonIcon, LineInformationTableComponent, TranslocoPipe],
  template: `
    <table class="knowledge-table group-table">
      <thead>
        <tr>
          <th class="expander"></th>
          <th>{{ 'railwayKnowledge.tableColumn.groupName' | transloco }}</th>
        </tr>
      </thead>
      <tbody>
        @for (group of groups(); track group.id) {
          <tr class="group-row" [attr.data-group-id]="group.id" (click)="toggle(group)">
            <td class="expander"><ion-icon [name]="isOpen(group) ? 'chevron-up-outline' : 'chevron-down-outline'" /></td>
            <td>{{ group.name }}</td>
          </tr>
          @if (isOpen(group)) {
            <tr class="group-lines">
              <td colspan="2"><client-pages-railway-knowledge-route-knowledge-line-information-table [group]="group" /></td>
            </tr>
          }
        }
      </tbody>
    </table>
  `,
  styles: `
    :host {
      display: block;
      height: 100%;
      overflow-y: auto;
    }
    .group-table > thead th {
      position: sticky;
      top: 0;
      z-index: 3;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class LineGroupTableComponent {
  private readonly store = inject(LineGroupStore);
  private readonly systems = inject(RailwaySystemsStore);
  private readonly view = inject(KnowledgeViewStore);

  protected readonly groups = computed(() => {
    if (this.view.railwayKnowledgeOverviewState() === RailwayKnowledgeViews.Line) return this.store.routeKnowledgeLineGroups();
    const chosen = this.systems.selectedRailwaySystemIds();
    return this.store.railwaySystemLineGroups().filter((group) => group.railwaySystemId != null && chosen.has(group.railwaySystemId));
  });

  protected isOpen(group: LineGroup): boolean {
    return this.store.selectedGroup() === group;
  }

  protected toggle(group: LineGroup): void {
    this.store.setSelectedGroup(this.isOpen(group) ? undefined : group);
  }
}
