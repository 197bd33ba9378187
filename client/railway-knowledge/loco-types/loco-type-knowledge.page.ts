import { ChangeDetectionStrategy, Component, Injectable, computed, inject } from '@angular/core';

import { KNOWLEDGE_TABLE, type KnowledgeTableConfig, KnowledgeTicks } from '../shared/knowledge-table';
import { KnowledgeTablePageComponent } from '../shared/knowledge-table-page.component';
import { SchedulerOverviewMode, knowledgeStateClass } from '../stores/knowledge-kinds';
import { KnowledgeViewStore } from '../stores/knowledge-view.store';
import { RailwayUserStore } from '../user/railway-user.store';
import { type LocoTypeKnowledgeRow, LocoTypeStore } from './loco-type.store';

/** The ticked loco types of one visit of the page. */
@Injectable()
export class LocoTypeService extends KnowledgeTicks {
  private readonly store = inject(LocoTypeStore);
  readonly selectedLocoTypeIds = this.selectedIds;
  readonly locoTypeSelectCheckboxChange = (id: number, on: boolean) => this.tick(id, on);
  readonly resetSelectedLocoTypes = () => this.reset();

  protected sendUpdate(ids: readonly number[], date: Date): Promise<boolean> {
    return this.store.updateLocoTypeKnowledge(ids, date);
  }

  protected sendDelete(ids: readonly number[]): Promise<boolean> {
    return this.store.deleteLocoTypeKnowledge(ids);
  }
}

function locoTypeTable(): KnowledgeTableConfig<LocoTypeKnowledgeRow> {
  const users = inject(RailwayUserStore);
  return {
    kind: 'loco-type',
    columns: [
      { headerKey: 'railwayKnowledge.tableColumn.locomotionTyperShort', cell: (row) => row.locoType.locoTypeShort },
      { headerKey: 'railwayKnowledge.tableColumn.locomotionTypeLong', cell: (row) => row.locoType.locoTypeLong },
      { headerKey: 'railwayKnowledge.tableColumn.lastDrivenOn', cell: (row) => row.userLocoTypeKnowledge?.lastDrivenAt },
      { headerKey: 'railwayKnowledge.tableColumn.validUntil', cell: (row) => row.userLocoTypeKnowledge?.knowledgeUntil },
    ],
    rows: inject(LocoTypeStore).userLocoTypeKnowledgeTableData,
    rowId: (row) => row.locoType.id,
    tickable: (row) => row.active,
    rowClasses: (row) => `${knowledgeStateClass(row.state)}${row.active ? '' : ' locoTypeNotActive'}`,
    updateAlert: ['railwayKnowledge.updateLocoTypeKnowledge', 'railwayKnowledge.updateLocoTypeKnowledgeConfirmMessage'],
    deleteAlert: ['railwayKnowledge.deleteLocoTypeKnowledge', 'railwayKnowledge.deleteLocoTypeKnowledgeConfirmMessage'],
    canDelete: computed(() => users.checkUserRights(users.currentUser().userRights.locoTypeKnowledge, 'create')),
    ticks: inject(LocoTypeService),
  };
}

@Component({
  selector: 'client-pages-railway-knowledge-loco-type-knowledge',
  imports: [KnowledgeTablePageComponent],
  providers: [LocoTypeService, { provide: KNOWLEDGE_TABLE, useFactory: locoTypeTable }],
  template: '<client-pages-railway-knowledge-knowledge-table-page />',
  styles: ':host { display: block; height: 100%; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class LocoTypeKnowledgePage {
  constructor() {
    inject(KnowledgeViewStore).changeSchedulerOverviewMode(SchedulerOverviewMode.LocoTypeKnowledge);
  }
}
