import { FOLDER_PAGE_UIDS, type FileListEntry } from '../../lists/file-list-entry';

export interface HitTarget {
  /** Route commands: "/documents", the page, the file's uuid. */
  readonly commands: readonly string[];
  readonly queryParams: Readonly<Record<string, string>>;
}


export interface HitContext {
  /** The identity's folder pages of a kind ("everyone", "group", "me"). */
  readonly folderPageCount: (group: string) => number;
  /** The hit's `identityTitle` in the active language. */
  readonly identityTitle: (hit: FileListEntry) => string | undefined;
}

/**
 * Where a search hit opens: its work folder, its area, or its page with the folders to open. A
 * page of several folder pages lists them by title at its root, so the jump starts there.
 */
export function hitTarget(area: string, hit: FileListEntry, context: HitContext): HitTarget {
  const base = { openSearchResult: 'true', clearSearch: 'false' };
  if (area === 'dossiers') {
    return {
      commands: ['/documents', 'dossiers', hit.uuid],
      queryParams: { ...base, dossierUid: hit.dossierUid ?? '', dossierItemUid: hit.dossierItem?.uid ?? '' },
    };
  }
  if (area === 'confirmations-page' || area === 'favorites') return { commands: ['/documents', area, hit.uuid], queryParams: base };
  const page = hit.identityGroup || area;
  const folders = (hit.path ?? '').replace(/^\/+|\/+$/g, '');
  const title = FOLDER_PAGE_UIDS.has(page) && context.folderPageCount(page) > 1 ? context.identityTitle(hit) : undefined;
  const jumpTo = title ? [title, ...(folders ? [folders] : [])].join('/') : folders;
  return { commands: ['/documents', page, hit.uuid], queryParams: { ...base, jumpTo } };
}

export interface ShownResultGroup<C> {
  readonly context: C;
  readonly files: readonly FileListEntry[];
  readonly totalFileCount: number;
}

/** The first `budget` files across the groups in order; groups left without a file are not shown. */
export function shownResultGroups<C>(
  results: readonly { readonly context: C; readonly files: readonly FileListEntry[] }[],
  budget: number,
): ShownResultGroup<C>[] {
  const shown: ShownResultGroup<C>[] = [];
  let left = budget;
  for (const result of results) {
    if (left <= 0) break;
    const files = result.files.slice(0, left);
    left -= files.length;
    if (files.length > 0) shown.push({ context: result.context, files, totalFileCount: result.files.length });
  }
  return shown;
}
