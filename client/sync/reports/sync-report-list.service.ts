import { Injectable, computed, inject, signal } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { TranslocoService } from '@jsverse/transloco';

import type { FileListEntry } from '../../documents/lists/file-list-entry';
import type { AlmanacSyncReport, SyncReportChangeType, SyncReportFileEntry, SyncReportListItem } from './sync-report';
import { SynchronizationReportStore } from './synchronization-report.store';

export const ROOT_LEVEL = 'root';

const CHANGES: readonly { list: keyof Pick<AlmanacSyncReport, 'filesAdded' | 'filesDeleted' | 'filesWithMetaDataChanges'>; type: SyncReportChangeType; color: 'success' | 'danger' | 'warning' }[] = [
  { list: 'filesAdded', type: 'added', color: 'success' },
  { list: 'filesDeleted', type: 'deleted', color: 'danger' },
  { list: 'filesWithMetaDataChanges', type: 'metadataChanged', color: 'warning' },
];

const labelKey = (type: SyncReportChangeType) => `syncReportsPage.syncReportList.changeTypeLabel.${type}`;

/** The rows of a report: each section, then its added, deleted and changed documents. */
export function syncReportListItems(sections: readonly AlmanacSyncReport[], translate: (key: string) => string): SyncReportListItem[] {
  const rows: SyncReportListItem[] = [];
  for (const section of sections) {
    const documents = CHANGES.flatMap(({ list, type, color }) =>
      section[list].map((entry: SyncReportFileEntry): SyncReportListItem => ({
        uid: entry.file.uuid,
        name: entry.file.name,
        iconName: 'document',
        parentIdentifier: section.almanacIdentifier,
        changeCount: 0,
        fileListItem: { fileStorageEntry: entry.file, changeType: type, changeTypeLabel: translate(labelKey(type)), typeColor: color, read: entry.read },
      })),
    );
    rows.push({
      uid: section.almanacIdentifier,
      name: section.almanacName,
      iconName: 'folder',
      parentIdentifier: ROOT_LEVEL,
      changeCount: documents.filter((row) => !row.fileListItem?.read).length,
    });
    rows.push(...documents);
  }
  return rows;
}

/** A row as the document list takes it. */
export function listEntryOf(row: SyncReportListItem): FileListEntry {
  if (!row.fileListItem) return { uuid: row.uid, parentUuid: '', name: row.name, fileType: 'dir', size: 0, syncReport: row };
  const { validFrom: _from, validTo: _to, ...file } = row.fileListItem.fileStorageEntry;
  return { ...file, syncReport: row };
}

/** The reports page's list: the rows of the chosen report at the current level. */
@Injectable()
export class SyncReportListService {
  private readonly store = inject(SynchronizationReportStore);
  private readonly texts = inject(TranslocoService);
  private readonly lang = toSignal(this.texts.langChanges$, { initialValue: this.texts.getActiveLang() });

  // The opened section belongs to the report it was opened in: another report starts at the top.
  private readonly opened = signal<{ readonly report: string | undefined; readonly section: string } | undefined>(undefined);
  private readonly reportId = computed(() => this.store.selectedSyncReport()?.id);

  /** "root", or the identifier of the opened section. */
  readonly level = computed(() => {
    const opened = this.opened();
    return opened && opened.report === this.reportId() ? opened.section : ROOT_LEVEL;
  });
  readonly rows = computed(() => {
    this.lang();
    return syncReportListItems(this.store.selectedSyncReportDetail() ?? [], (key) => this.texts.translate(key));
  });
  readonly listEntries = computed(() => this.rows().filter((row) => row.parentIdentifier === this.level()).map(listEntryOf));
  readonly currentSection = computed(() => this.rows().find((row) => row.parentIdentifier === ROOT_LEVEL && row.uid === this.level()));

  open(section: string): void {
    this.opened.set({ report: this.reportId(), section });
  }

  up(): void {
    this.opened.set(undefined);
  }
}
