import { Injectable, inject } from '@angular/core';

import { RailwayHttpService } from '../backend/railway-http.service';
import { KnowledgeViewStore } from '../stores/knowledge-view.store';
import { SchedulerOverviewMode } from '../stores/knowledge-kinds';
import { RailwayUserStore } from '../user/railway-user.store';

const CONTROLLERS: Readonly<Record<SchedulerOverviewMode, string>> = {
  [SchedulerOverviewMode.RailwayKnowledge]: 'railwayknowledge',
  [SchedulerOverviewMode.StationKnowledge]: 'stationknowledge',
  [SchedulerOverviewMode.LocoTypeKnowledge]: 'locotypeknowledge',
};

/** Has the backend file the selected user's knowledge of one kind as a PDF in the user's file box. */
@Injectable({ providedIn: 'root' })
export class KnowledgeExportService {
  private readonly http = inject(RailwayHttpService);
  private readonly view = inject(KnowledgeViewStore);
  private readonly users = inject(RailwayUserStore);

  /** Without a kind, the one on screen. Fails with the backend call's error. */
  async exportToUserFileBox(kind: SchedulerOverviewMode = this.view.schedulerOverviewMode()): Promise<void> {
    await this.http.doPostRequest(`${CONTROLLERS[kind]}/exportToUserFileBox`, [['user', this.users.selectedUser().id]]);
  }
}
