import { ChangeDetectionStrategy, Component, DestroyRef, InjectionToken, effect, inject, untracked, viewChild } from '@angular/core';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import { ActivatedRoute, ParamMap, Router } from '@angular/router';
import { IonButton, IonIcon, IonItem, IonLabel, IonList, IonPopover } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';
import { addIcons } from 'ionicons';
import { ellipsisVertical, pencilOutline, trashOutline, warningOutline } from 'ionicons/icons';

import { UrlOpenerService } from '../../core/platform/url-opener.service';
import { DocumentsViewerService } from '../documents-viewer/documents-viewer.service';
import { ColListComponent } from '../../ui-components/col-list/col-list.component';
import { TemplateNameDirective } from '../../ui-components/template-name/template-name.directive';
import { FilesStore } from '../catalogue/files.store';
import { AppStateStore } from '../home/app-state.store';
import { DocFileListComponent } from '../lists/doc-file-list.component';
import { type EntryAction, isFolder } from '../lists/file-list-entry';
import { SearchStore } from '../search/search.store';
import { DocumentsSelectionDailyLaStatusComponent } from './documents-selection-daily-la-status.component';
import { DocumentsSelectionServiceRegistry } from './documents-selection.registry';
import { DocumentsSelectionService } from './documents-selection.service';
import { DAILY_LA_STATUS_TEMPLATE } from './page-entries';

export const PAGE_UUID_PARAM = new InjectionToken<string>('pageUuid');
export const FILE_UUID_PARAM = new InjectionToken<string | null>('fileUuid');

/** The names of a jump path; empty names lead nowhere. */
export const jumpNames = (jumpTo: string) => jumpTo.split('/').filter((name) => name !== '');

/** The selection column of one document page: its folders, filter and actions. */
@Component({
  selector: 'client-pages-documents-selection',
  imports: [
    IonButton,
    IonIcon,
    IonPopover,
    IonList,
    IonItem,
    IonLabel,
    TranslocoPipe,
    ColListComponent,
    TemplateNameDirective,
    DocFileListComponent,
    DocumentsSelectionDailyLaStatusComponent,
  ],
  providers: [
    { provide: PAGE_UUID_PARAM, useFactory: () => inject(ActivatedRoute).snapshot.paramMap.get('pageUid') ?? '' },
    { provide: FILE_UUID_PARAM, useFactory: () => inject(ActivatedRoute).snapshot.paramMap.get('fileUuid') },
  ],
  templateUrl: './documents-selection.page.html',
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      height: 100%;
    }
    .documents-show-more {
      display: block;
      margin: 12px 16px;
      color: var(--ion-color-primary);
      cursor: pointer;
      text-decoration: underline;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DocumentsSelectionPage {
  private readonly route = inject(ActivatedRoute);
  private readonly router = inject(Router);
  private readonly files = inject(FilesStore);
  private readonly search = inject(SearchStore);
  private readonly urls = inject(UrlOpenerService);
  private readonly fileUuid = inject(FILE_UUID_PARAM);
  protected readonly pageUid = inject(PAGE_UUID_PARAM);
  protected readonly selection: DocumentsSelectionService = inject(DocumentsSelectionServiceRegistry).getOrCreate(this.pageUid);
  protected readonly viewer = inject(DocumentsViewerService);
  protected readonly statusTemplate = DAILY_LA_STATUS_TEMPLATE;
  private readonly popover = viewChild(IonPopover);

  constructor() {
    addIcons({ ellipsisVertical, pencilOutline, trashOutline, warningOutline });
    inject(AppStateStore).setLastDocumentPath(`/documents/${this.pageUid}`);

    const opensSearchResult = this.route.snapshot.queryParamMap.get('openSearchResult') === 'true';
    if (this.fileUuid && !opensSearchResult) {
      const uuid = this.fileUuid;
      // Once the catalogue is there; an unknown uuid shows nothing.
      const shown = effect(() => {
        if (!this.files.initialized()) return;
        untracked(() => {
          const entry = this.selection.getFileByUuid(uuid);
          if (entry) this.viewer.onEntrySelected(entry);
        });
        shown.destroy();
      });
    }
    this.route.queryParamMap.pipe(takeUntilDestroyed(inject(DestroyRef))).subscribe((query) => this.onQuery(query));
  }

  private onQuery(query: ParamMap): void {
    if (query.get('openSearchResult') === 'true') {
      // Outside change tracking, so that the stores read here do not start it again.
      untracked(() => this.openSearchResult(query));
      this.removeQueryParameters();
    } else if (query.has('jumpTo')) {
      this.removeQueryParameters();
      this.selection.processJumpTo(jumpNames(query.get('jumpTo') ?? ''));
    } else if (query.has('refresh')) {
      this.removeQueryParameters();
      void this.selection.refreshFilesFromStorage();
    }
  }

  private removeQueryParameters(): void {
    void this.router.navigate([], { relativeTo: this.route, queryParams: {}, replaceUrl: true });
  }

  private openSearchResult(query: ParamMap): void {
    const uuid = this.fileUuid;
    if (!uuid) return;
    this.selection.setFilterText(undefined);
    if (this.pageUid === 'dossiers') {
      const file = this.selection.selectDossierBookmark(query.get('dossierUid') ?? '', query.get('dossierItemUid') ?? '', uuid);
      if (file) this.viewer.onEntrySelected(file, file.dossierItem?.pageIndex);
      return;
    }
    if (query.has('jumpTo')) this.selection.processJumpTo(jumpNames(query.get('jumpTo') ?? ''));
    const file = this.selection.getFileByUuid(uuid);
    if (file) this.viewer.onEntrySelected(file);
  }

  protected onAction({ action, entry }: EntryAction): void {
    this.search.clearSearch();
    const selection = this.selection;
    switch (action) {
      case 'select':
        if (isFolder(entry)) {
          selection.setFilterText(undefined);
          selection.onEntrySelected(entry);
        } else if (entry.fileType === 'website' && entry.websiteOpenWithSystemBrowser && entry.websiteUrl) {
          void this.urls.openUrl(entry.websiteUrl);
        } else {
          this.viewer.onEntrySelected(entry, entry.dossierItem?.pageIndex);
        }
        break;
      case 'favorite':
        void selection.onToggleLocalFavorite(entry).catch(() => undefined);
        break;
      case 'removeBookmark': {
        const stack = selection.stack();
        if (entry.dossierItem && stack.length === 1) void selection.onRemoveFromDossier(stack[0].uuid, entry.dossierItem.uid);
        break;
      }
      case 'deleteDossier':
        void selection.confirmedDeleteDossier(entry);
        break;
      case 'renameDossier':
        void selection.promptAndRenameDossier(entry);
        break;
      case 'deleteDownload':
        void selection.confirmedDeleteLocalFile(entry);
        break;
    }
  }

  protected back(): void {
    this.search.clearSearch();
    this.selection.setFilterText(undefined);
    this.selection.onBackButtonClicked();
  }

  protected showMoreResults(): void {
    this.selection.showSearchForPage(this.selection.filterText() ?? '');
    this.selection.setFilterText(undefined);
  }

  protected dossierAction(action: 'renameDossier' | 'deleteDossier'): void {
    const open = this.selection.stack()[0];
    void this.popover()?.dismiss();
    if (open) this.onAction({ action, entry: open });
  }
}
