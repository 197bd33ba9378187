import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { IonCheckbox } from 'ionic-standalone-part/directives/checkbox';
import { TranslocoPipe } from '@jsverse/transloco';

import { UserSegmentKnowledgeService } from './user-segment-knowledge.service';

/** The segment table's own "Expiring soon" filter, apart from the page's. */
@Component({
  selector: 'client-pages-railway-knowledge-route-knowledge-soon-expiring-switcher',
  imports: [IonCheckbox, TranslocoPipe],
  template: `
    <ion-checkbox
      class="segment-filter"
      labelPlacement="end"
      justify="start"
      [checked]="segments.filterForSoonExpiringKnowledge()"
      (ionChange)="segments.setFilterForSoonExpiringKnowledge($event.detail.checked)"
      >{{ 'railwayKnowledge.endangeredKnowledges' | transloco }}</ion-checkbox
    >
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SegmentSoonExpiringSwitcherComponent {
  protected readonly segments = inject(UserSegmentKnowledgeService);
}
