import type { FileEntry } from '../catalogue/file-entry';

/** What a viewer shows: the entry (possibly with list fields such as `dossierItem`) and its page. */
export interface ViewerSelection {
  readonly fileStorageEntry: FileEntry;
  /** 0-based. */
  readonly pageIndex?: number;
}

export enum ViewerType {
  IMAGE = 0,
  PDF = 1,
  TEXT = 2,
  HTML = 3,
  WEBSITE = 4,
  UNKNOWN = 5,
}

/** File types by viewer, lower case; a type is matched exactly. */
export const VIEWER_FILE_TYPES: Readonly<Record<Exclude<ViewerType, ViewerType.UNKNOWN>, readonly string[]>> = {
  [ViewerType.PDF]: ['pdf', 'doc', 'docx', 'xls', 'xlsx', 'ppt', 'pptx'],
  [ViewerType.IMAGE]: ['png', 'jpg', 'jpeg', 'webp', 'gif', 'bmp'],
  [ViewerType.TEXT]: ['txt'],
  [ViewerType.HTML]: ['html', 'htm'],
  [ViewerType.WEBSITE]: ['website'],
};

/** Office files: shown only as unsupported, with the offer to open them elsewhere. */
export const OFFICE_FILE_TYPES: readonly string[] = ['doc', 'docx', 'xls', 'xlsx', 'ppt', 'pptx'];

const CHOICE_ORDER = [ViewerType.PDF, ViewerType.IMAGE, ViewerType.TEXT, ViewerType.HTML, ViewerType.WEBSITE] as const;

/** The viewer for a selection: the first whose list holds its exact type, else UNKNOWN. */
export function viewerTypeOf(selection: ViewerSelection | undefined): ViewerType {
  const type = selection?.fileStorageEntry.fileType;
  if (!type) return ViewerType.UNKNOWN;
  return CHOICE_ORDER.find((viewer) => VIEWER_FILE_TYPES[viewer].includes(type)) ?? ViewerType.UNKNOWN;
}

/** The address of a web-site entry, which the lists put on it. */
export function websiteUrlOf(entry: FileEntry): string | undefined {
  const url = (entry as FileEntry & { websiteUrl?: unknown }).websiteUrl;
  return typeof url === 'string' ? url : undefined;
}

/** Only web addresses are shown in a frame; anything else (javascript:, data:, file:) shows nothing. */
export function safeWebsiteUrl(url: string | undefined): string | undefined {
  if (!url) return undefined;
  try {
    const parsed = new URL(url);
    return parsed.protocol === 'http:' || parsed.protocol === 'https:' ? parsed.href : undefined;
  } catch {
    return undefined;
  }
}
