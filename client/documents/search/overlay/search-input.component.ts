import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { IonButton, IonIcon, IonSelectOption } from '../../../core/ionic/ionic';
import { IonInput } from 'ionic-standalone-part/directives/input';
import { IonSelect } from 'ionic-standalone-part/directives/select';
import { TranslocoPipe, TranslocoService } from '@jsverse/transloco';

import { TranslatableTitlePipe } from '../../../core/pipes/translatable-title.pipe';
import { SearchStore } from '../search.store';

export const SEARCH_INPUT_DEBOUNCE_MS = 500;

/** The search term and the search area. */
@Component({
  selector: 'tamorlink-ui-components-search-input',
  imports: [IonInput, IonSelect, IonSelectOption, IonButton, IonIcon, TranslocoPipe, TranslatableTitlePipe],
  template: `
    <ion-input
      class="search-term-input"
      labelPlacement="stacked"
      fill="solid"
      [label]="'searchOverlay.searchInputLabel' | transloco"
      [placeholder]="'searchOverlay.searchInputPlaceholder' | transloco"
      [clearInput]="true"
      [debounce]="debounce"
      [value]="search.searchTerm()"
      (ionInput)="termInput($event)"
    />
    <ion-select
      class="search-context-select"
      labelPlacement="stacked"
      fill="solid"
      interface="alert"
      [interfaceOptions]="{ cssClass: 'select-alert' }"
      [okText]="'genericButtons.ok' | transloco"
      [cancelText]="'genericButtons.cancel' | transloco"
      [label]="'searchOverlay.searchContext' | transloco"
      [value]="search.searchContext()"
      (ionChange)="contextChange($event)"
    >
      <ion-select-option value="">{{ 'searchOverlay.searchAll' | transloco }}</ion-select-option>
      @for (context of search.allSearchContexts(); track context.key) {
        <ion-select-option [value]="context.key">{{ context.title | translatableTitle }}</ion-select-option>
      }
    </ion-select>
    <ion-button class="search-button" shape="round" size="large" [attr.aria-label]="texts.translate('searchOverlay.searchInputLabel')">
      <ion-icon slot="icon-only" name="search-outline" />
    </ion-button>
  `,
  styles: `
    :host {
      display: flex;
      align-items: center;
      gap: 16px;
      padding: 0 16px;
    }
    .search-term-input {
      flex: 1 1 auto;
    }
    .search-context-select {
      flex: 0 0 300px;
      width: 300px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SearchInputComponent {
  protected readonly search = inject(SearchStore);
  protected readonly texts = inject(TranslocoService);
  protected readonly debounce = SEARCH_INPUT_DEBOUNCE_MS;

  protected termInput(event: Event): void {
    const value = (event as CustomEvent<{ value?: unknown }>).detail?.value;
    if (typeof value === 'string') this.search.setSearchTerm(value);
    else if (value === null || value === undefined) this.search.setSearchTerm('');
  }

  protected contextChange(event: Event): void {
    const value = (event as CustomEvent<{ value?: unknown }>).detail?.value;
    if (typeof value === 'string') this.search.setSearchContext(value);
  }
}
