import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { IonButton, IonContent, IonHeader, IonIcon } from '../../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';
import { addIcons } from 'ionicons';
import { closeOutline, searchOutline } from 'ionicons/icons';

import { PageHeaderComponent } from '../../../ui-components/page-header/page-header.component';
import { SearchStore } from '../search.store';
import { SearchInputComponent } from './search-input.component';
import { SearchLastTermsComponent } from './search-last-terms.component';
import { SearchResultsComponent } from './search-results.component';

/** File-name search over the document pages, above the page area. */
@Component({
  selector: 'tamorlink-ui-components-search-overlay',
  imports: [
    IonHeader,
    IonContent,
    IonButton,
    IonIcon,
    TranslocoPipe,
    PageHeaderComponent,
    SearchInputComponent,
    SearchLastTermsComponent,
    SearchResultsComponent,
  ],
  template: `
    @if (search.visible()) {
      <ion-header [translucent]="true" class="ion-no-border search-overlay-header">
        <tamorlink-ui-components-page-header />
      </ion-header>
      <div class="search-overlay-title-row">
        <h2 class="search-overlay-title">{{ 'searchOverlay.pageTitle' | transloco }}</h2>
        <ion-button class="search-overlay-close" fill="outline" (click)="search.closeAndClearSearch()">
          {{ 'searchOverlay.closeButton' | transloco }}
          <ion-icon slot="end" name="close-outline" />
        </ion-button>
      </div>
      <!-- The field, the last terms and the hits (with Ionic's input and select) load with the first search. -->
      @defer (on immediate) {
        <tamorlink-ui-components-search-input />
        <ion-content class="search-overlay-content">
          @if (search.searchTerm() === '') {
            <tamorlink-ui-components-search-last-terms />
          } @else {
            <tamorlink-ui-components-search-results />
          }
        </ion-content>
      }
    }
  `,
  styles: `
    :host {
      position: absolute;
      inset: 0;
      z-index: 50;
      display: flex;
      flex-direction: column;
      background: var(--ion-background-color, #fff);
    }
    :host(.search-overlay-hidden) {
      display: none;
    }
    .search-overlay-header {
      border-bottom: 1px solid var(--ion-color-light-shade, #d7d8da);
    }
    .search-overlay-title-row {
      display: flex;
      align-items: center;
      justify-content: space-between;
      padding: 8px 16px;
    }
    .search-overlay-title {
      margin: 0;
      font-size: 24px;
      font-weight: bold;
    }
    .search-overlay-content {
      flex: 1 1 auto;
      min-height: 0;
    }
  `,
  host: { '[class.search-overlay-hidden]': '!search.visible()' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SearchOverlayComponent {
  protected readonly search = inject(SearchStore);

  constructor() {
    addIcons({ closeOutline, searchOutline });
  }
}
