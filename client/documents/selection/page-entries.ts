import { titleInLanguage } from '../../core/pipes/translatable-title.pipe';
import type { IdentityPage, ServerTitle } from '../../identity/identity.model';
import type { Page, PageTitle } from '../../identity/predefined-pages';
import type { KnowledgeAlmanac } from '../catalogue/almanac.store';
import type { FileEntry } from '../catalogue/file-entry';
import { type DailyLaFolderStatus, dailyLaFolderStatus } from '../daily-la/daily-la-validity';
import type { Dossier } from '../dossiers/dossier';
import { FOLDER_PAGE_UIDS, type FileListEntry, type FileListGroup, type SlidingOption, isFolder } from '../lists/file-list-entry';

/** Case and accents do not count, the active language's rules do. */
export const collatorFor = (lang: string) => new Intl.Collator(lang || undefined, { sensitivity: 'base' });

const displayTitle = (entry: FileEntry) => entry.title?.trim() || (entry.name ?? '').trim();

/** Folders first, each part by display title. */
export function sortFoldersFirst<T extends FileEntry>(entries: readonly T[], collator: Intl.Collator): T[] {
  return [...entries].sort(
    (a, b) => Number(isFolder(b)) - Number(isFolder(a)) || collator.compare(displayTitle(a), displayTitle(b)),
  );
}

export function virtualFolder(name: string, uuid: string): FileListEntry {
  return { name, uuid, parentUuid: '', size: 0, fileType: 'dir' };
}

/** A server title in the active language: a plain string, or that language's entry. */
export function serverTitleIn(title: ServerTitle | undefined, lang: string): string {
  if (title === undefined || title === null) return '';
  return typeof title === 'string' ? title : (titleInLanguage({ ...title }, lang) ?? '');
}

export const pageTitleIn = (title: PageTitle | undefined, lang: string) => (title ? titleInLanguage({ ...title }, lang) : undefined);

/** Everything the page entries are made of. */
export interface SelectionSources {
  readonly pageUid: string;
  /** The identity page of this uid. */
  readonly page: Page | undefined;
  readonly lang: string;
  readonly collator: Intl.Collator;
  readonly filesByParent: ReadonlyMap<string, readonly FileEntry[]>;
  readonly filesMap: ReadonlyMap<string, FileEntry>;
  readonly almanacExists: (identifier: string) => boolean;
  /** The folder pages of this uid's kind, for "everyone", "group" and "me". */
  readonly folderPages: readonly Page[];
  readonly confirmationFiles: readonly FileEntry[];
  readonly dossiers: readonly Dossier[];
  readonly knowledgeAlmanacs: readonly KnowledgeAlmanac[];
  readonly websitePages: readonly IdentityPage[];
  readonly dailyLaFiles: readonly FileEntry[];
  readonly now: Date;
}

export const DAILY_LA_DANGER_TINT = 'var(--qv-message-danger-text)';

/** The page's almanac, or the page uid when no such almanac exists. */
function rootParent(sources: SelectionSources): string {
  const identifier = sources.page?.config.almanacIdentifier;
  return identifier && sources.almanacExists(identifier) ? identifier : sources.pageUid;
}

function filesOf(sources: SelectionSources, parentUuid: string): FileListEntry[] {
  return sortFoldersFirst(sources.filesByParent.get(parentUuid) ?? [], sources.collator);
}

function dailyLaStatusOf(sources: SelectionSources, folder: FileEntry): DailyLaFolderStatus | undefined {
  const files = sources.dailyLaFiles.filter((entry) => entry.parentUuid === folder.uuid);
  return dailyLaFolderStatus(files, sources.now, { name: folder.name ?? '', path: folder.path });
}

function dailyLaEntries(sources: SelectionSources, stack: readonly FileListEntry[]): FileListEntry[] {
  const parent = stack.length === 0 ? rootParent(sources) : stack[stack.length - 1].uuid;
  const entries = sortFoldersFirst(
    sources.dailyLaFiles.filter((entry) => entry.parentUuid === parent),
    sources.collator,
  );
  if (stack.length > 0) return entries;
  return entries.map((entry) =>
    isFolder(entry) && dailyLaStatusOf(sources, entry)?.status === 'danger' ? { ...entry, tintColor: DAILY_LA_DANGER_TINT } : entry,
  );
}

function websiteEntries(sources: SelectionSources): FileListEntry[] {
  const entries: FileListEntry[] = [];
  for (const page of sources.websitePages) {
    const url = serverTitleIn(page.config?.url, sources.lang);
    if (!url) continue;
    entries.push({
      name: serverTitleIn(page.title, sources.lang),
      uuid: String(page.id ?? ''),
      checksum: 'website',
      identityGroup: 'websites',
      fileType: 'website',
      parentUuid: '',
      size: 0,
      websiteUrl: url,
      websiteOpenWithSystemBrowser: page.config?.openWithSystemBrowser === true,
    });
  }
  return entries;
}

function dossierEntries(sources: SelectionSources, stack: readonly FileListEntry[]): FileListEntry[] {
  if (stack.length === 0) {
    return [...sources.dossiers]
      .sort((a, b) => sources.collator.compare(a.name ?? '', b.name ?? ''))
      .map((dossier) => virtualFolder(dossier.name ?? '', dossier.uid));
  }
  const dossier = sources.dossiers.find((folder) => folder.uid === stack[0].uuid);
  const entries: FileListEntry[] = [];
  for (const item of dossier?.dossierItems ?? []) {
    const file = sources.filesMap.get(item.fileStorageEntryUuid);
    if (file) entries.push({ ...file, dossierItem: item });
  }
  return entries;
}

function knowledgeEntries(sources: SelectionSources, stack: readonly FileListEntry[]): FileListEntry[] {
  const { collator } = sources;
  if (stack.length === 0) {
    const groups = [...new Set(sources.knowledgeAlmanacs.map((almanac) => almanac.knowledgeGroupName))];
    return groups.sort((a, b) => collator.compare(a, b)).map((group) => virtualFolder(group, group));
  }
  if (stack.length === 1) {
    return sources.knowledgeAlmanacs
      .filter((almanac) => almanac.knowledgeGroupName === stack[0].uuid)
      .sort((a, b) => collator.compare(a.knowledgeName, b.knowledgeName))
      .map((almanac) => virtualFolder(almanac.knowledgeName, almanac.identifier));
  }
  return filesOf(sources, stack[stack.length - 1].uuid);
}

function folderPageEntries(sources: SelectionSources, stack: readonly FileListEntry[]): FileListEntry[] {
  const pages = sources.folderPages;
  if (pages.length === 0) return [];
  if (pages.length === 1) {
    return filesOf(sources, stack.length === 0 ? (pages[0].config.almanacIdentifier ?? pages[0].pageUid) : stack[stack.length - 1].uuid);
  }
  if (stack.length === 0) return pages.map((page) => virtualFolder(pageTitleIn(page.title, sources.lang) ?? '', page.pageUid));
  if (stack.length === 1) {
    const page = pages.find((candidate) => candidate.pageUid === stack[0].uuid);
    return page ? filesOf(sources, page.config.almanacIdentifier ?? page.pageUid) : [];
  }
  return filesOf(sources, stack[stack.length - 1].uuid);
}

/** The entries of the page inside the entered folders (`stack`, outermost first). */
export function pageEntries(sources: SelectionSources, stack: readonly FileListEntry[]): FileListEntry[] {
  const { pageUid } = sources;
  if (!sources.page) return [];
  if (pageUid === 'confirmations-page') return stack.length === 0 ? [...sources.confirmationFiles] : [];
  if (FOLDER_PAGE_UIDS.has(pageUid)) return folderPageEntries(sources, stack);
  if (pageUid === 'dossiers') return dossierEntries(sources, stack);
  if (pageUid === 'sync-knowledge') return knowledgeEntries(sources, stack);
  if (pageUid === 'websites') return stack.length === 0 ? websiteEntries(sources) : [];
  if (pageUid === 'dailyla') return dailyLaEntries(sources, stack);
  return filesOf(sources, stack.length === 0 ? rootParent(sources) : stack[stack.length - 1].uuid);
}

export const DAILY_LA_STATUS_TEMPLATE = 'dailyLaStatusTemplate';

/** The daily-La status of the one entered folder, if it has one. */
export function enteredDailyLaStatus(sources: SelectionSources, stack: readonly FileListEntry[]): DailyLaFolderStatus | undefined {
  if (sources.pageUid !== 'dailyla' || stack.length !== 1) return undefined;
  return dailyLaStatusOf(sources, stack[0]);
}

/** The extra groups of the favourites and of a daily-La region; none elsewhere. */
export function pageGroups(
  sources: SelectionSources & { readonly localFavorites: readonly FileEntry[]; readonly remoteFavorites: readonly FileEntry[] },
  stack: readonly FileListEntry[],
  entries: readonly FileListEntry[],
  translate: (key: string) => string,
): FileListGroup[] | undefined {
  if (sources.pageUid === 'favorites') {
    return [
      {
        uid: 'localFavorites',
        translatedTitle: translate('documentViewer.favorites.localFavorites'),
        fileListEntries: sources.localFavorites,
        slidingOptions: [{ side: 'end', color: 'danger', emitAction: 'favorite', iconName: 'star' }],
      },
      { uid: 'remoteFavorites', translatedTitle: translate('documentViewer.favorites.remoteFavorites'), fileListEntries: sources.remoteFavorites },
    ];
  }
  const status = enteredDailyLaStatus(sources, stack);
  if (!status) return undefined;
  const current = ['laFileValidity.today', 'laFileValidity.yesterday']
    .map((title) => entries.find((entry) => entry.title === title))
    .filter((entry): entry is FileListEntry => entry !== undefined);
  const more = entries.filter((entry) => !current.includes(entry));
  const groups: FileListGroup[] = [
    {
      uid: 'dailyLaCurrent',
      translatedTitle: translate('documentViewer.dailyLa.currentValid'),
      fileListEntries: current,
      ...(status.status === 'danger' ? { additionalLastItemTemplate: DAILY_LA_STATUS_TEMPLATE } : {}),
    },
  ];
  if (more.length > 0 || status.status === 'warning') {
    groups.push({
      uid: 'dailyLaMore',
      translatedTitle: translate('documentViewer.dailyLa.more'),
      fileListEntries: more,
      ...(status.status === 'warning' ? { additionalFirstItemTemplate: DAILY_LA_STATUS_TEMPLATE } : {}),
    });
  }
  return groups;
}

/** The entries, or groups, whose `name` holds the filter text; empty groups go. */
export function filterEntries(
  entries: readonly FileListEntry[],
  groups: readonly FileListGroup[] | undefined,
  filterText: string | undefined,
  lang: string,
): readonly FileListEntry[] | readonly FileListGroup[] {
  const needle = (filterText ?? '').toLocaleLowerCase(lang || undefined);
  if (needle === '') return groups ?? entries;
  const matches = (entry: FileListEntry) => (entry.name ?? '').toLocaleLowerCase(lang || undefined).includes(needle);
  if (!groups) return entries.filter(matches);
  return groups
    .map((group) => ({ ...group, fileListEntries: group.fileListEntries.filter(matches) }))
    .filter((group) => group.fileListEntries.length > 0);
}

export function pageSlidingOptions(pageUid: string, stack: readonly FileListEntry[]): SlidingOption[] {
  if (pageUid === 'dossiers') {
    return stack.length === 0
      ? [
          { side: 'end', color: 'danger', emitAction: 'deleteDossier', iconName: 'trash-outline' },
          { side: 'start', color: 'primary', emitAction: 'renameDossier', iconName: 'pencil-outline' },
        ]
      : [{ side: 'end', color: 'danger', emitAction: 'removeBookmark', iconName: 'bookmark' }];
  }
  return [{ side: 'end', color: 'danger', emitAction: 'deleteDownload', iconName: 'close-circle-outline', showOnlyOnAvailableOnDemandFile: true }];
}

export function pageTitle(page: Page | undefined, stack: readonly FileListEntry[], lang: string, fallback: string): string {
  if (!page) return fallback;
  const innermost = stack.at(-1);
  if (innermost) return innermost.title?.trim() || (innermost.name ?? '');
  return pageTitleIn(page.title, lang) || fallback;
}

/** The stack the names lead to from the root; it stops at the first name not found. */
export function stackByNames(sources: SelectionSources, names: readonly string[]): FileListEntry[] {
  const stack: FileListEntry[] = [];
  for (const name of names) {
    const found = pageEntries(sources, stack).find((entry) => (entry.name ?? '') === name);
    if (!found) break;
    stack.push(found);
  }
  return stack;
}
