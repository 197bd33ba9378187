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
