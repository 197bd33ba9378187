import type { FileEntry } from '../../documents/catalogue/file-entry';

export interface SyncReportFileEntry {
  readonly file: FileEntry;
  readonly read: boolean;
}

/** The changes of one almanac in one run. Folders never appear. */
export interface AlmanacSyncReport {
  /** In German, as the almanac task names it. */
  readonly almanacName: string;
  readonly almanacIdentifier: string;
  readonly filesAdded: readonly SyncReportFileEntry[];
  readonly filesDeleted: readonly SyncReportFileEntry[];
  readonly filesWithMetaDataChanges: readonly SyncReportFileEntry[];
}

export type SyncReportState = 'unread' | 'confirmed';

/** What the reports list keeps of a report; its sections are stored apart. */
export interface SyncReportHead {
  readonly id: string;
  readonly state: SyncReportState;
  /** ISO date-time of the start of the run's almanac task. */
  readonly synchronizationDate: string;
  readonly confirmedAt?: string;
}

export interface SyncReport extends SyncReportHead {
  readonly almanacSyncReports: readonly AlmanacSyncReport[];
}

export type SyncReportChangeType = 'added' | 'deleted' | 'metadataChanged';

/** One row of the reports page: an almanac section, or a document inside one. */
export interface SyncReportListItem {
  /** The almanac identifier (section) or the document's uuid. */
  readonly uid: string;
  readonly name: string;
  readonly iconName: 'folder' | 'document';
  /** "root" for sections, the almanac identifier for documents. */
  readonly parentIdentifier: string;
  /** Sections: their documents not yet read; 0 on document rows. */
  readonly changeCount: number;
  readonly fileListItem?: {
    readonly fileStorageEntry: FileEntry;
    readonly changeType: SyncReportChangeType;
    readonly changeTypeLabel: string;
    readonly typeColor: 'success' | 'danger' | 'warning';
    readonly read: boolean;
  };
}
