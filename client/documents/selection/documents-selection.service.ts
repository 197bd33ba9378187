import { Injectable, InjectionToken, computed, inject, signal } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { AlertController } from '../../core/ionic/ionic';
import { TranslocoService } from '@jsverse/transloco';

import { DateService } from '../../core/clock/date.service';
import { DialogService } from '../../core/dialogs/dialog.service';
import { LoggerService } from '../../core/logging/logger.service';
import { UserStore } from '../../core/user/user.store';
import { IdentityPagesStore } from '../../identity/identity-pages.store';
import { AlmanacStore } from '../catalogue/almanac.store';
import type { FileEntry } from '../catalogue/file-entry';
import { FilesStore } from '../catalogue/files.store';
import { ConfirmationRequestHelper } from '../confirmations/confirmation-request.helper';
import { DossierStore } from '../dossiers/dossier.store';
import { FavoritesStore } from '../favorites/favorites.store';
import type { FileListEntry } from '../lists/file-list-entry';
import { isFolder } from '../lists/file-list-entry';
import { DocumentOwnershipTrackerService } from '../ownership/document-ownership-tracker.service';
import { SearchStore } from '../search/search.store';
import { DocumentStorageService } from '../storage/document-storage.service';
import {
  type SelectionSources,
  collatorFor,
  enteredDailyLaStatus,
  filterEntries,
  pageEntries,
  pageGroups,
  pageSlidingOptions,
  pageTitle,
  stackByNames,
} from './page-entries';

/** The page uid a `DocumentsSelectionService` serves. */
export const PAGE_UUID = new InjectionToken<string>('pageUuid');

const CONTEXT = 'DocumentsSelectionService';

/** One document page's folder stack, filter and actions; kept while the client runs. */
@Injectable()
export class DocumentsSelectionService {
  readonly pageUid = inject(PAGE_UUID);

  private readonly pages = inject(IdentityPagesStore);
  private readonly almanacs = inject(AlmanacStore);
  private readonly files = inject(FilesStore);
  private readonly confirmations = inject(ConfirmationRequestHelper);
  private readonly dossierStore = inject(DossierStore);
  private readonly favorites = inject(FavoritesStore);
  private readonly search = inject(SearchStore);
  private readonly dates = inject(DateService);
  private readonly texts = inject(TranslocoService);
  private readonly dialogs = inject(DialogService);
  private readonly alerts = inject(AlertController);
  private readonly storage = inject(DocumentStorageService);
  private readonly ownership = inject(DocumentOwnershipTrackerService);
  private readonly users = inject(UserStore);
  private readonly logger = inject(LoggerService);
  private readonly lang = toSignal(this.texts.langChanges$, { initialValue: this.texts.getActiveLang() });

  private readonly stackState = signal<readonly FileListEntry[]>([]);
  private readonly filter = signal<string | undefined>(undefined);
  readonly stack = this.stackState.asReadonly();
  readonly filterText = this.filter.asReadonly();

  readonly page = computed(() => this.pages.getPageByUid(this.pageUid));
  readonly almanac = computed(() => {
    const identifier = this.page()?.config.almanacIdentifier;
    return identifier ? this.almanacs.getAlmanacByIdentifier(identifier) : undefined;
  });

  /** Daily-La values follow the clock's hour. */
  private readonly hour = computed(() => {
    this.dates.currentHour();
    return new Date();
  });

  private readonly sources = computed<SelectionSources>(() => {
    const uid = this.pageUid;
    const lang = this.lang();
    const daily = uid === 'dailyla';
    return {
      pageUid: uid,
      page: this.page(),
      lang,
      collator: collatorFor(lang),
      filesByParent: this.files.filesByParent(),
      filesMap: this.files.filesMap(),
      almanacExists: (identifier) => this.almanacs.getAlmanacByIdentifier(identifier) !== undefined,
      folderPages: this.pages.folderPagesOf(uid),
      confirmationFiles: uid === 'confirmations-page' ? this.confirmations.filesWithConfirmationRequests() : [],
      dossiers: uid === 'dossiers' ? this.dossierStore.dossiers() : [],
      knowledgeAlmanacs: uid === 'sync-knowledge' ? this.almanacs.knowledgeAlmanacs() : [],
      websitePages: uid === 'websites' ? this.pages.pagesForWebsites() : [],
      dailyLaFiles: daily ? this.files.dailyLaFiles() : [],
      now: daily ? this.hour() : new Date(0),
    };
  });

  readonly fileListEntries = computed(() => pageEntries(this.sources(), this.stack()));
  readonly additionalFileListData = computed(() =>
    pageGroups(
      {
        ...this.sources(),
        localFavorites: this.pageUid === 'favorites' ? this.files.localFavoriteFiles() : [],
        remoteFavorites: this.pageUid === 'favorites' ? this.files.remoteFavoriteFiles() : [],
      },
      this.stack(),
      this.fileListEntries(),
      (key) => this.texts.translate(key),
    ),
  );
  readonly filteredListEntries = computed(() =>
    filterEntries(this.fileListEntries(), this.additionalFileListData(), this.filterText(), this.lang()),
  );
  readonly listEntries = this.filteredListEntries;
  readonly slidingOptions = computed(() => pageSlidingOptions(this.pageUid, this.stack()));
  readonly dailyLaStatus = computed(() => enteredDailyLaStatus(this.sources(), this.stack()));
  readonly translatedTitle = computed(() =>
    pageTitle(this.page(), this.stack(), this.lang(), this.texts.translate('documentViewer.defaultDirectoryName')),
  );

  setFilterText(text: string | undefined): void {
    this.filter.set(text);
  }

  onEntrySelected(entry: FileListEntry): void {
    if (isFolder(entry)) this.stackState.update((stack) => [...stack, entry]);
  }

  onBackButtonClicked(): void {
    this.stackState.update((stack) => stack.slice(0, -1));
  }

  processJumpTo(names: readonly string[]): void {
    this.stackState.set(stackByNames(this.sources(), names));
  }

  getFileByUuid(uuid: string): FileEntry | undefined {
    return this.files.getFileByUuid(uuid);
  }

  /** Opens the work folder and gives the file with its bookmark; nothing when one is missing. */
  selectDossierBookmark(dossierUid: string, itemUid: string, fileUuid: string): FileListEntry | undefined {
    const dossier = this.dossierStore.dossiers().find((folder) => folder.uid === dossierUid);
    const item = dossier?.dossierItems.find((candidate) => candidate.uid === itemUid && candidate.fileStorageEntryUuid === fileUuid);
    const file = this.files.filesMap().get(fileUuid);
    if (!dossier || !item || !file) {
      this.stackState.set([]);
      return undefined;
    }
    this.stackState.set([{ name: dossier.name, uuid: dossier.uid, parentUuid: '', size: 0, fileType: 'dir' }]);
    return { ...file, dossierItem: item };
  }

  onToggleLocalFavorite(entry: FileListEntry): Promise<void> {
    return this.favorites.toggleFavorite(entry.uuid);
  }

  onRemoveFromDossier(dossierUid: string, itemUid: string): Promise<void> {
    return this.dossierStore.removeDossierItem(dossierUid, itemUid);
  }

  async confirmedDeleteDossier(folder: FileListEntry): Promise<void> {
    const confirmed = await this.dialogs.confirmAlertWithTitle(
      'documentViewer.confirmDeletion',
      'documentViewer.deleteDossier',
      'documentViewer.delete',
      { name: folder.name },
      'danger-button',
    );
    if (!confirmed) return;
    try {
      await this.dossierStore.removeDossier(folder.uuid);
      if (this.stack().some((entry) => entry.uuid === folder.uuid)) this.stackState.set([]);
    } catch (error) {
      this.logger.error(CONTEXT, 'Error on delete dossier', error);
    }
  }

  async promptAndRenameDossier(folder: FileListEntry): Promise<void> {
    const answer = await this.dialogs.promptForText('documentViewer.renameDossierHeader', folder.name, 'documentViewer.save', {
      name: folder.name,
    });
    const name = answer?.trim();
    if (!name || name === folder.name) return;
    try {
      await this.dossierStore.editDossier(folder.uuid, name);
      this.stackState.update((stack) => stack.map((entry) => (entry.uuid === folder.uuid ? { ...entry, name } : entry)));
    } catch (error) {
      this.logger.error(CONTEXT, 'Error on rename dossier', error);
    }
  }

  async confirmedDeleteLocalFile(entry: FileListEntry): Promise<void> {
    const alert = await this.alerts.create({
      mode: 'md',
      cssClass: 'confirmation-alert',
      header: this.texts.translate('documentViewer.removeDownload'),
      message: this.texts.translate('documentViewer.deleteLocalFile', { name: entry.name }),
      buttons: [
        { text: this.texts.translate('documentViewer.cancel'), role: 'cancel' },
        { text: this.texts.translate('documentViewer.remove'), role: 'confirm', cssClass: 'danger-button' },
      ],
    });
    await alert.present();
    const { role } = await alert.onDidDismiss();
    const profile = this.users.userProfile();
    if (role !== 'confirm' || !profile || !entry.checksum) return;
    try {
      await this.storage.removeFile(entry.checksum, profile, true);
      // Asked for by the user: shown at once, even while a synchronisation holds the old state.
      this.files.showChangedAvailability(entry.checksum);
    } catch (error) {
      this.logger.error(CONTEXT, 'Error on delete file storage entry', error);
    }
  }

  async refreshFilesFromStorage(): Promise<void> {
    await this.files.reloadStore();
    await this.ownership.refreshDocumentOwnership();
  }

  showSearchForPage(text: string): void {
    this.search.showSearchForPage(this.pageUid, text);
  }
}
