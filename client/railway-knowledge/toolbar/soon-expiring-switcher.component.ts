import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { IonCheckbox } from 'ionic-standalone-part/directives/checkbox';
import { TranslocoPipe } from '@jsverse/transloco';

import { KnowledgeViewStore } from '../stores/knowledge-view.store';

/** The page-level "Expiring soon" filter, shared by the knowledge pages. */
@Component({
  selector: 'client-pages-railway-knowledge-soon-expiring-switcher',
  imports: [IonCheckbox, TranslocoPipe],
  template: `
    <ion-checkbox
      class="soon-expiring-checkbox"
      labelPlacement="end"
      justify="start"
      [checked]="view.filterForSoonExpiringKnowledge()"
      (ionChange)="view.setFilterForSoonExpiringKnowledge($event.detail.checked)"
      >{{ 'railwayKnowledge.endangeredKnowledges' | transloco }}</ion-checkbox
    >
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SoonExpiringSwitcherComponent {
  protected readonly view = inject(KnowledgeViewStore);
}
