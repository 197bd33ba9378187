import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { IonIcon, IonItem, IonItemDivider, IonLabel, IonList } from '../../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { SearchStore } from '../search.store';

/** The user's last search terms; a press searches again. */
@Component({
  selector: 'tamorlink-ui-components-search-last-terms',
  imports: [IonList, IonItemDivider, IonItem, IonIcon, IonLabel, TranslocoPipe],
  template: `
    <ion-list>
      <ion-item-divider>
        <ion-label>{{ 'searchOverlay.lastSearchTerms' | transloco }}</ion-label>
      </ion-item-divider>
      @for (term of search.lastSearchTerms(); track term) {
        <ion-item button detail="false" class="search-last-term" (click)="search.setSearchTerm(term)">
          <ion-icon slot="start" name="search-outline" aria-hidden="true" />
          <ion-label>{{ term }}</ion-label>
        </ion-item>
      }
    </ion-list>
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SearchLastTermsComponent {
  protected readonly search = inject(SearchStore);
}
