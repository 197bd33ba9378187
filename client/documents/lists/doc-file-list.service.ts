import { Injectable, Signal, computed, signal } from '@angular/core';

import type { ViewerSelection } from '../viewers/viewer-selection';
import { type FileListEntry, type ListEntries, isFolder, isGrouped } from './file-list-entry';

/** The active selections in the form the marks compare: uuid, or uuid and page for bookmarks. */
export function activeKeys(selections: readonly ViewerSelection[], byPage: boolean): ReadonlySet<string> {
  return new Set(
    selections.map((selection) =>
      byPage ? `${selection.fileStorageEntry.uuid}|${selection.pageIndex ?? 0}` : selection.fileStorageEntry.uuid,
    ),
  );
}

export const sameKeys = (a: ReadonlySet<string>, b: ReadonlySet<string>) => a.size === b.size && [...a].every((key) => b.has(key));

/** A flat list tells two bookmarks of one file apart by their page. */
export const marksByPage = (entries: readonly FileListEntry[]) => entries.some((entry) => entry.dossierItem !== undefined);

export function isActiveEntry(entry: FileListEntry, keys: ReadonlySet<string>, byPage: boolean): boolean {
  return keys.has(byPage ? `${entry.uuid}|${entry.dossierItem?.pageIndex ?? 0}` : entry.uuid);
}

/** Whether a flat list's entry can be viewed without a download. */
export function hasFile(entry: FileListEntry): boolean {
  return entry.syncReport !== undefined || entry.fileType === 'website' || isFolder(entry) || entry.isAvailable === true;
}

/** The active marks and availability of one list; recomputed only when the active set changes. */
@Injectable()
export class DocFileListService {
  private entries: Signal<ListEntries> = signal([]);
  private selections: Signal<readonly ViewerSelection[] | undefined> = signal([]);

  private readonly byPage = computed(() => {
    const entries = this.entries();
    return !isGrouped(entries) && marksByPage(entries);
  });
  private readonly keys = computed(() => activeKeys(this.selections() ?? [], this.byPage()), { equal: sameKeys });

  connect(entries: Signal<ListEntries>, selections: Signal<readonly ViewerSelection[] | undefined>): void {
    this.entries = entries;
    this.selections = selections;
  }

  isActive(entry: FileListEntry): boolean {
    return isActiveEntry(entry, this.keys(), this.byPage());
  }
}
