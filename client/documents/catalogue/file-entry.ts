/** A label of a file entry. */
export interface FileTag {
  readonly name: string;
  /** Hex digits without "#". */
  readonly color: string;
  readonly textColor?: string;
  readonly isFavorite?: boolean;
}

/** One folder or file of an almanac, as the server sends it and the synchronisation extends it. */
export interface FileEntry {
  readonly uuid: string;
  /** The parent folder's `uuid`, or the almanac's `identifier` for top-level entries. */
  readonly parentUuid: string;
  readonly name: string;
  readonly title?: string;
  /** "dir", "website" or the file's extension. */
  readonly fileType: string;
  readonly checksum?: string;
  readonly size?: number;
  readonly validFrom?: string;
  readonly validTo?: string;
  readonly visibleFrom?: string;
  readonly visibleTo?: string;
  readonly tags?: readonly FileTag[];
  readonly identityGroup?: string;
  readonly identityTitle?: Readonly<Record<string, string>>;
  readonly rootFsEntryName?: string;
  readonly isLaFile?: boolean;
  readonly onDemand?: boolean;
  /** The entry's folder path inside its almanac, beginning and ending with "/". */
  readonly path?: string;
  readonly isRemoteFavorite?: boolean;
  /** Computed from the ownership rows; never stored. */
  readonly isAvailable?: boolean;
}

/** An almanac as stored: its entries and where it lives on the server. */
export interface AlmanacManifest {
  readonly identifier: string;
  readonly version?: unknown;
  /** Stored ending with "/". */
  readonly path: string;
  readonly files: readonly FileEntry[];
  readonly isKnowledgeAlmanac?: boolean;
}

/** The root folder name of timetable entries, which have a download action of their own. */
export const TRAIN_SCHEDULE_ROOT = 'train-schedule-data';
