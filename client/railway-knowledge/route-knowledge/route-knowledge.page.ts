import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { IonButton } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { RailwayKnowledgeViews, SchedulerOverviewMode } from '../stores/knowledge-kinds';
import { KnowledgeViewStore } from '../stores/knowledge-view.store';
import { LineGroupStore } from '../stores/line-group.store';
import { RailwaySystemsStore } from '../stores/railway-systems.store';
import { LineGroupTableComponent } from './line-group-table.component';
import { ExportToUserFileBoxButtonComponent } from '../toolbar/export-to-userfilebox-button.component';
import { RailwaySwitcherComponent } from '../toolbar/railway-switcher.component';
import { RailwaySystemSelectComponent } from '../toolbar/railway-system-select.component';
import { ShowOnMapButtonComponent } from '../toolbar/show-on-map-button.component';
import { SoonExpiringSwitcherComponent } from '../toolbar/soon-expiring-switcher.component';

/** The crew member's route knowledge: the toolbar above the tables of groups, lines and segments. */
@Component({
  selector: 'client-pages-railway-knowledge-route-knowledge',
  imports: [
    ExportToUserFileBoxButtonComponent,
    IonButton,
    LineGroupTableComponent,
    RailwaySwitcherComponent,
    RailwaySystemSelectComponent,
    ShowOnMapButtonComponent,
    SoonExpiringSwitcherComponent,
    TranslocoPipe,
  ],
  template: `
    <div class="route-knowledge-toolbar">
      <div class="toolbar-row">
        <div class="toolbar-start">
          <client-pages-railway-knowledge-railway-switcher />
          @if (railwaySystemOverview()) {
            <client-pages-railway-knowledge-railway-system-select />
          }
        </div>
        <client-pages-railway-knowledge-export-to-userfilebox-button />
      </div>
      <div class="toolbar-row">
        <client-pages-railway-knowledge-soon-expiring-switcher />
        <div class="toolbar-end">
          <ion-button class="reload-button" fill="outline" (click)="reload()">{{ 'railwayKnowledge.reload' | transloco }}</ion-button>
          <client-pages-railway-knowledge-show-on-map-button />
        </div>
      </div>
    </div>
    <client-pages-railway-knowledge-route-knowledge-line-group-overview-table class="route-knowledge-tables" />
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      height: 100%;
    }
    .route-knowledge-toolbar {
      padding: 1rem;
    }
    .toolbar-row {
      display: flex;
      align-items: center;
      justify-content: space-between;
      gap: 1rem;
    }
    .toolbar-start,
    .toolbar-end {
      display: flex;
      align-items: center;
      gap: 1rem;
    }
    .route-knowledge-tables {
      flex: 1 1 auto;
      min-height: 0;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class RouteKnowledgePage {
  private readonly view = inject(KnowledgeViewStore);
  private readonly groups = inject(LineGroupStore);
  private readonly systems = inject(RailwaySystemsStore);
  protected readonly railwaySystemOverview = computed(() => this.view.railwayKnowledgeOverviewState() === RailwayKnowledgeViews.RailwaySystem);

  constructor() {
    this.view.changeSchedulerOverviewMode(SchedulerOverviewMode.RailwayKnowledge);
  }

  reload(): void {
    void this.groups.reload();
    void this.systems.reload();
  }
}
