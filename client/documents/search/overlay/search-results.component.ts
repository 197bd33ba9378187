import { ChangeDetectionStrategy, Component, computed, inject, linkedSignal } from '@angular/core';
import { Router } from '@angular/router';
import {
  IonInfiniteScroll,
  IonInfiniteScrollContent,
  IonItemDivider,
  IonLabel,
  IonList,
  IonSpinner,
} from '../../../core/ionic/ionic';
import { TranslocoPipe, TranslocoService } from '@jsverse/transloco';

import { TranslatableTitlePipe, titleInLanguage } from '../../../core/pipes/translatable-title.pipe';
import { IdentityPagesStore } from '../../../identity/identity-pages.store';
import { DocFileListItemComponent } from '../../lists/doc-file-list-item.component';
import type { FileListEntry } from '../../lists/file-list-entry';
import type { SearchResult } from '../search-entries';
import { SearchStore } from '../search.store';
import { hitTarget, shownResultGroups } from './search-hit';

export const RESULTS_PAGE = 50;

/** The results, group by group within one budget of rows that grows by infinite scroll. */
@Component({
  selector: 'tamorlink-ui-components-search-results',
  imports: [
    IonSpinner,
    IonList,
    IonItemDivider,
    IonLabel,
    IonInfiniteScroll,
    IonInfiniteScrollContent,
    TranslocoPipe,
    TranslatableTitlePipe,
    DocFileListItemComponent,
  ],
  template: `
    @if (search.searchResultsLoading()) {
      <div class="search-spinner"><ion-spinner name="crescent" /></div>
    } @else if (search.searchResults().length === 0) {
      <p class="search-nothing-found">{{ 'searchOverlay.nothingFound' | transloco }}</p>
    } @else {
      @for (group of shown(); track group.context.key) {
        <div class="search-group" [attr.data-context]="group.context.key">
          <h3 class="search-group-header">
            {{ group.totalFileCount }} {{ 'searchOverlay.resultsIn' | transloco }} "{{ group.context.title | translatableTitle }}"
          </h3>
          <hr class="search-group-rule" />
          <ion-list>
            <ion-item-divider>
              <ion-label>{{ 'searchOverlay.fileNameSearch' | transloco }} ({{ group.totalFileCount }})</ion-label>
            </ion-item-divider>
            @for (file of group.files; track file.dossierItem?.uid ?? file.uuid) {
              <tamorlink-ui-components-doc-file-list-item
                [listEntry]="file"
                [showPath]="true"
                [highlightTerm]="search.searchTerm()"
                (entryAction)="onAction($event, group.context.key, file)"
              />
            }
          </ion-list>
        </div>
      }
      @if (visible() < total()) {
        <ion-infinite-scroll threshold="150px" (ionInfinite)="showMore($event)">
          <ion-infinite-scroll-content />
        </ion-infinite-scroll>
      }
    }
  `,
  styles: `
    .search-spinner {
      display: flex;
      justify-content: center;
      padding: 24px;
    }
    .search-nothing-found {
      padding: 0 16px;
    }
    .search-group-header {
      margin: 16px 16px 4px;
      font-size: 18px;
    }
    .search-group-rule {
      margin: 0 16px;
      border: none;
      border-top: 1px solid var(--ion-color-light-shade, #d7d8da);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SearchResultsComponent {
  protected readonly search = inject(SearchStore);
  private readonly router = inject(Router);
  private readonly pages = inject(IdentityPagesStore);
  private readonly texts = inject(TranslocoService);

  /** Starts at one page again with every new result list. */
  protected readonly visible = linkedSignal<readonly SearchResult[], number>({
    source: this.search.searchResults,
    computation: () => RESULTS_PAGE,
  });
  protected readonly total = computed(() => this.search.searchResults().reduce((sum, result) => sum + result.files.length, 0));
  protected readonly shown = computed(() => shownResultGroups(this.search.searchResults(), this.visible()));

  protected showMore(event: Event): void {
    this.visible.update((count) => count + RESULTS_PAGE);
    void (event.target as HTMLIonInfiniteScrollElement).complete();
  }

  protected onAction(action: string, area: string, hit: FileListEntry): void {
    if (action !== 'select') return;
    this.search.addSearchTerm(this.search.searchTerm());
    const target = hitTarget(area, hit, {
      folderPageCount: (group) => this.pages.folderPagesOf(group).length,
      identityTitle: (entry) => (entry.identityTitle ? titleInLanguage(entry.identityTitle, this.texts.activeLang()) : undefined),
    });
    void this.router.navigate([...target.commands], { queryParams: target.queryParams, replaceUrl: true });
  }
}
