import type { FileEntry } from '../catalogue/file-entry';
import type { DossierItem } from '../dossiers/dossier';

/** An item of the synchronisation-report list, as a list shows it. */
export interface SyncReportListItem {
  readonly uid: string;
  readonly name: string;
  readonly iconName: string;
  readonly changeCount: number;
  readonly fileListItem?: {
    readonly fileStorageEntry: FileEntry;
    readonly changeType: string;
    readonly changeTypeLabel: string;
    readonly typeColor: string;
    readonly read: boolean;
  };
}

/** What a document list shows: a file entry or a virtual folder, with the list's own fields. */
export interface FileListEntry extends FileEntry {
  readonly dossierItem?: DossierItem;
  /** The work folder holding `dossierItem` (search results). */
  readonly dossierUid?: string;
  readonly syncReport?: SyncReportListItem;
  /** CSS colour of the icon and the text. */
  readonly tintColor?: string;
  readonly websiteUrl?: string;
  readonly websiteOpenWithSystemBrowser?: boolean;
  readonly isActive?: boolean;
  readonly hasFile?: boolean;
}

/** A swipe action of a list entry. */
export interface SlidingOption {
  readonly side: 'start' | 'end';
  /** A colour name of the UI kit. */
  readonly color: string;
  readonly emitAction: string;
  readonly iconName: string;
  readonly cssClass?: string;
  readonly showOnlyOnAvailableOnDemandFile?: boolean;
}

/** A titled group of a list; its options, when given, replace the list's. */
export interface FileListGroup {
  readonly uid: string;
  readonly translatedTitle: string;
  readonly fileListEntries: readonly FileListEntry[];
  readonly slidingOptions?: readonly SlidingOption[];
  /** Names of templates shown before the first and after the last entry. */
  readonly additionalFirstItemTemplate?: string;
  readonly additionalLastItemTemplate?: string;
}

export type ListEntries = readonly FileListEntry[] | readonly FileListGroup[];

/** A list counts as grouped when any element has the key `uid`. */
export function isGrouped(entries: ListEntries): entries is readonly FileListGroup[] {
  return entries.some((entry) => 'uid' in entry);
}

/** One step of a file's path. */
export interface BreadcrumbItem {
  /** An icon name, or an asset path when `externalIcon` is true. */
  readonly icon?: string;
  readonly externalIcon?: boolean;
  readonly folder?: string;
  readonly filename?: string;
  /** "/documents/" and the entry's `identityGroup`. */
  readonly url?: string;
  /** Folder names from the page's root down to this item, joined by "/". */
  readonly jumpTo?: string;
}

/** An entry action of a list. */
export interface EntryAction {
  readonly action: string;
  readonly entry: FileListEntry;
}

export const isFolder = (entry: { readonly fileType?: string }) => entry.fileType === 'dir';

/** The pages made of the identity's folder pages of one kind. */
export const FOLDER_PAGE_UIDS: ReadonlySet<string> = new Set(['everyone', 'group', 'me']);
