import { v4 as uuidV4 } from 'uuid';

import type { FileEntry } from '../../documents/catalogue/file-entry';
import type { AlmanacSyncReport, SyncReport } from './sync-report';

const unread = (entries: readonly FileEntry[]) => entries.map((file) => ({ file, read: false }));

/** Collects the changes of one almanac task into a new unread report. */
export class SyncReportBuilder {
  private readonly sections: AlmanacSyncReport[] = [];
  private readonly head: Omit<SyncReport, 'almanacSyncReports'>;

  constructor(now: Date = new Date()) {
    this.head = { id: uuidV4(), state: 'unread', synchronizationDate: now.toISOString() };
  }

  /** Appends a section unless all three lists are empty. */
  createAlmanacSyncReport(
    almanacName: string,
    almanacIdentifier: string,
    added: readonly FileEntry[],
    deleted: readonly FileEntry[],
    changed: readonly FileEntry[],
  ): void {
    if (added.length === 0 && deleted.length === 0 && changed.length === 0) return;
    this.sections.push({
      almanacName,
      almanacIdentifier,
      filesAdded: unread(added),
      filesDeleted: unread(deleted),
      filesWithMetaDataChanges: unread(changed),
    });
  }

  getSyncReport(): SyncReport {
    return { ...this.head, almanacSyncReports: [...this.sections] };
  }
}
