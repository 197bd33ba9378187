import { withoutLastExtension } from '../../core/pipes/doc-file-display-name.pipe';
import { titleInLanguage } from '../../core/pipes/translatable-title.pipe';
import { type Page, type PredefinedPageKey, predefinedPages } from '../../identity/predefined-pages';
import type { FileEntry } from '../catalogue/file-entry';
import { FOLDER_PAGE_UIDS, type BreadcrumbItem } from '../lists/file-list-entry';

/** Groups whose page item is a predefined page. */
const PAGE_OF_GROUP: Readonly<Record<string, PredefinedPageKey>> = {
  websites: 'websites',
  trainschedules: 'trainSchedules',
  'sync-knowledge': 'knowledge',
  'important-documents': 'importantDocuments',
  dailyla: 'dailyLa',
  everyone: 'everyone',
  group: 'group',
  me: 'me',
};
/** Groups whose page label starts the complete path. */
const PATH_GROUPS = new Set(['trainschedules', 'sync-knowledge', 'important-documents', 'dailyla', 'everyone', 'group', 'me']);

export interface BreadcrumbContext {
  readonly lang: string;
  /** Whether the identity has exactly one folder page of this kind ("everyone", "group", "me"). */
  readonly singlePage: (group: string) => boolean;
}

interface Parts {
  readonly pageItem: BreadcrumbItem | undefined;
  readonly pageLabel: string | undefined;
  /** The identity title when it is a folder of its own. */
  readonly ownTitle: string | undefined;
  readonly folders: readonly string[];
  readonly url: string;
}

const pageTitle = (page: Page, lang: string) => titleInLanguage({ ...page.title }, lang) ?? '';

function partsOf(entry: FileEntry, context: BreadcrumbContext): Parts {
  const group = entry.identityGroup;
  const t = entry.identityTitle ? titleInLanguage(entry.identityTitle, context.lang) : undefined;
  const url = `/documents/${group ?? ''}`;
  let used = false;
  let pageItem: BreadcrumbItem | undefined;
  let pageLabel: string | undefined;
  if (group) {
    const key = PAGE_OF_GROUP[group];
    const page = key ? predefinedPages[key] : undefined;
    if (page) {
      used = FOLDER_PAGE_UIDS.has(group) && t !== undefined && context.singlePage(group);
      pageLabel = used ? t : pageTitle(page, context.lang);
      pageItem = { icon: page.config.icon, externalIcon: page.config.externalIcon, folder: pageLabel, url, jumpTo: '' };
    } else {
      pageItem = { icon: 'document-outline', url, jumpTo: '' };
    }
  }
  const folders = (entry.path ?? '').split('/').filter((part) => part !== '');
  return { pageItem, pageLabel: group && PATH_GROUPS.has(group) ? pageLabel : undefined, ownTitle: used ? undefined : t, folders, url };
}

/** Home, the page, the identity's folder, the path's folders and the file name. */
export function breadcrumbOf(entry: FileEntry, context: BreadcrumbContext): BreadcrumbItem[] {
  const { pageItem, ownTitle, folders, url } = partsOf(entry, context);
  const items: BreadcrumbItem[] = [{ icon: 'home-outline' }];
  if (pageItem) items.push(pageItem);
  const jump: string[] = [];
  if (ownTitle !== undefined) {
    jump.push(ownTitle);
    items.push({ icon: 'folder-outline', folder: ownTitle, url, jumpTo: ownTitle });
  }
  for (const folder of folders) {
    jump.push(folder);
    items.push({ folder, url, jumpTo: jump.join('/') });
  }
  items.push({ filename: withoutLastExtension(entry.name ?? '') });
  return items;
}

/** The same as text: page label, the identity's folder and the path's folders, by "/". */
export function completePathOf(entry: FileEntry, context: BreadcrumbContext): string {
  const { pageLabel, ownTitle, folders } = partsOf(entry, context);
  return [...(pageLabel !== undefined ? [pageLabel] : []), ...(ownTitle !== undefined ? [ownTitle] : []), ...folders].join('/');
}
