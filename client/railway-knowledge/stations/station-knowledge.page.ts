import { ChangeDetectionStrategy, Component, Injectable, computed, inject } from '@angular/core';

import { KNOWLEDGE_TABLE, type KnowledgeTableConfig, KnowledgeTicks } from '../shared/knowledge-table';
import { KnowledgeTablePageComponent } from '../shared/knowledge-table-page.component';
import { SchedulerOverviewMode, knowledgeStateClass } from '../stores/knowledge-kinds';
import { KnowledgeViewStore } from '../stores/knowledge-view.store';
import { RailwayUserStore } from '../user/railway-user.store';
import { StationKnowledgeStore, type StationKnowledgeRow } from './station-knowledge.store';

/** The ticked stations of one visit of the page. */
@Injectable()
export class StationKnowledgeService extends KnowledgeTicks {
  private readonly store = inject(StationKnowledgeStore);
  readonly selectedStationIds = this.selectedIds;
  readonly stationSelectCheckboxChange = (id: number, on: boolean) => this.tick(id, on);
  readonly resetSelectedStations = () => this.reset();

  protected sendUpdate(ids: readonly number[], date: Date): Promise<boolean> {
    return this.store.updateUserStationKnowledge(ids, date);
  }

  protected sendDelete(ids: readonly number[]): Promise<boolean> {
    return this.store.deleteUserStationKnowledge(ids);
  }
}

function stationTable(): KnowledgeTableConfig<StationKnowledgeRow> {
  const users = inject(RailwayUserStore);
  return {
    kind: 'station',
    columns: [
      { headerKey: 'railwayKnowledge.tableColumn.net', cell: (row) => row.railwaySystemName },
      { headerKey: 'railwayKnowledge.tableColumn.code', cell: (row) => row.station.idCode },
      { headerKey: 'railwayKnowledge.tableColumn.name', cell: (row) => row.station.name },
      { headerKey: 'railwayKnowledge.tableColumn.lastActivity', cell: (row) => row.lastActivity },
      { headerKey: 'railwayKnowledge.tableColumn.validUntil', cell: (row) => row.knowledgeUntil },
    ],
    rows: inject(StationKnowledgeStore).userStationKnowledgeTableData,
    rowId: (row) => row.station.id,
    tickable: (row) => row.canBeUpdated,
    rowClasses: (row) => knowledgeStateClass(row.state),
    updateAlert: ['railwayKnowledge.updateStationKnowledge', 'railwayKnowledge.updateStationKnowledgeConfirmMessage'],
    deleteAlert: ['railwayKnowledge.deleteStationKnowledge', 'railwayKnowledge.deleteStationKnowledgeConfirmMessage'],
    canDelete: computed(() => users.checkUserRights(users.currentUser().userRights.stationKnowledge, 'create')),
    ticks: inject(StationKnowledgeService),
  };
}

@Component({
  selector: 'client-pages-railway-knowledge-station-knowledge',
  imports: [KnowledgeTablePageComponent],
  providers: [StationKnowledgeService, { provide: KNOWLEDGE_TABLE, useFactory: stationTable }],
  template: '<client-pages-railway-knowledge-knowledge-table-page />',
  styles: ':host { display: block; height: 100%; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class StationKnowledgePage {
  constructor() {
    inject(KnowledgeViewStore).changeSchedulerOverviewMode(SchedulerOverviewMode.StationKnowledge);
  }
}
