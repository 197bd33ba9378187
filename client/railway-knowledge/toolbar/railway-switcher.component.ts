import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { IonSelectOption } from '../../core/ionic/ionic';
import { IonSelect } from 'ionic-standalone-part/directives/select';
import { TranslocoPipe } from '@jsverse/transloco';

import { RailwayKnowledgeViews } from '../stores/knowledge-kinds';
import { KnowledgeViewStore } from '../stores/knowledge-view.store';

/** Lines or rail networks on the route-knowledge page. */
@Component({
  selector: 'client-pages-railway-knowledge-railway-switcher',
  imports: [IonSelect, IonSelectOption, TranslocoPipe],
  template: `
    <span class="toolbar-label">{{ 'railwayKnowledge.selectOverview' | transloco }}</span>
    <ion-select
      class="overview-select"
      interface="popover"
      [value]="view.railwayKnowledgeOverviewState()"
      (ionChange)="view.changeKnowledgeOverviewState($event.detail.value)"
    >
      <ion-select-option [value]="views.Line">{{ 'railwayKnowledge.showLines' | transloco }}</ion-select-option>
      <ion-select-option [value]="views.RailwaySystem">{{ 'railwayKnowledge.showRailwaySystem' | transloco }}</ion-select-option>
    </ion-select>
  `,
  styleUrl: './toolbar-controls.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class RailwaySwitcherComponent {
  protected readonly view = inject(KnowledgeViewStore);
  protected readonly views = RailwayKnowledgeViews;
}
