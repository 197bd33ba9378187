import { jsonEqual } from '../core/store/json-equal';
import { TRAIN_SCHEDULES_KEY, isTrainSchedulesPath } from './almanac-path';
import {
  AlmanacsByPath,
  PathUser,
  almanacIdentifierByPath,
  folderKind,
  isWebsitePage,
  normalizeTitle,
  resolvePlaceholders,
} from './identity-helpers';
import type { FolderIdentityPage, RemoteIdentity, ServerTitle } from './identity.model';
import { MenuGroup, type Page, type PageConfig, type PageTitle, PageType, predefinedPages } from './predefined-pages';

export interface PageOverrides {
  readonly pageUid?: string;
  readonly title?: PageTitle;
  readonly url?: string;
  readonly almanacIdentifier?: string;
  readonly almanacPath?: string;
}

/** A registry row with the given values; icon and launch address stay the row's. */
export function pageFromRegistry(row: Page, overrides: PageOverrides = {}): Page {
  const config: PageConfig = {
    ...row.config,
    ...(overrides.url !== undefined ? { url: overrides.url } : {}),
    ...(overrides.almanacIdentifier !== undefined ? { almanacIdentifier: overrides.almanacIdentifier } : {}),
    ...(overrides.almanacPath !== undefined ? { almanacPath: overrides.almanacPath } : {}),
  };
  return {
    ...row,
    pageUid: overrides.pageUid ?? row.pageUid,
    title: overrides.title ?? row.title,
    config,
  };
}

/** What an untitled folder's own page shows: its identifier, which is no title to lend. */
const identifierTitle = (identifier: string): PageTitle => ({ de: identifier, en: identifier });
const hasServerTitle = (folder: Page) => !jsonEqual(folder.title, identifierTitle(folder.pageUid));

/** The folders that have an almanac on the device, each as a page of its kind. */
export function buildFolderPages(folders: readonly FolderIdentityPage[], user: PathUser, almanacs: AlmanacsByPath): Page[] {
  const pages: Page[] = [];
  for (const folder of folders) {
    const almanacPath = resolvePlaceholders(folder.config?.path, user);
    const identifier = almanacIdentifierByPath(almanacs, almanacPath);
    if (!identifier || !almanacPath) continue;
    pages.push({
      pageUid: identifier,
      title: normalizeTitle(folder.title) ?? identifierTitle(identifier),
      type: folderKind(folder.config?.path),
      config: { icon: 'documents-outline', externalIcon: false, url: `/documents/${identifier}`, almanacIdentifier: identifier, almanacPath },
      groupDefinition: MenuGroup.Receive,
    });
  }
  return pages;
}

export interface PageListSources {
  readonly user: PathUser | undefined;
  readonly identity: RemoteIdentity | undefined;
  /** From `buildFolderPages`. */
  readonly folderPages: readonly Page[];
  /** Resolved for the user. */
  readonly importantDocumentsPath: string | undefined;
  readonly qxbDigitalOrderUrl: string | undefined;
  readonly almanacs: AlmanacsByPath;
}

function titled(title: ServerTitle | undefined, englishFallback: string): PageOverrides {
  const normalized = normalizeTitle(title, englishFallback);
  return normalized ? { title: normalized } : {};
}

/** The navigation in menu order. */
export function buildPages({ user, identity, folderPages, importantDocumentsPath, qxbDigitalOrderUrl, almanacs }: PageListSources): Page[] {
  if (!user || !identity) return [];
  const options = identity.options ?? {};
  const identityPages = identity.pages ?? [];
  const pages: Page[] = [];

  const virtualFolders: [Page, PageType][] = [
    [predefinedPages.everyone, PageType.ReceiveForEveryone],
    [predefinedPages.group, PageType.ReceiveForGroup],
    [predefinedPages.me, PageType.ReceiveForMe],
  ];
  for (const [row, kind] of virtualFolders) {
    const ofKind = folderPages.filter((page) => page.type === kind);
    if (ofKind.length === 0) continue;
    pages.push(ofKind.length === 1 && hasServerTitle(ofKind[0]) ? pageFromRegistry(row, { title: ofKind[0].title }) : row);
  }

  const important = almanacIdentifierByPath(almanacs, importantDocumentsPath);
  if (important) pages.push(pageFromRegistry(predefinedPages.importantDocuments, { almanacIdentifier: important }));

  if (options.disableReadConfirmations !== true) pages.push(predefinedPages.confirmations);

  for (const page of identityPages) {
    switch (page.type) {
      case 'folder': {
        const almanacPath = resolvePlaceholders(page.config?.path, user);
        if (!isTrainSchedulesPath(almanacPath, TRAIN_SCHEDULES_KEY)) break;
        const identifier = almanacIdentifierByPath(almanacs, almanacPath);
        if (!identifier) break;
        pages.push(
          pageFromRegistry(predefinedPages.trainSchedules, {
            ...titled(page.title, 'Schedules VELB'),
            pageUid: TRAIN_SCHEDULES_KEY,
            almanacPath,
            almanacIdentifier: identifier,
          }),
        );
        break;
      }
      case 'dailyla': {
        const identifier = almanacIdentifierByPath(almanacs, resolvePlaceholders(page.config?.path, user));
        pages.push(
          pageFromRegistry(predefinedPages.dailyLa, {
            ...titled(page.title, 'Daily-La'),
            ...(identifier ? { almanacIdentifier: identifier } : {}),
          }),
        );
        break;
      }
      case 'routeknowledge':
        pages.push(pageFromRegistry(predefinedPages.railwayKnowledge, titled(page.title, 'Routeknowledge')));
        break;
      case 'knowledge':
        pages.push(pageFromRegistry(predefinedPages.knowledge, titled(page.title, 'Knowledge')));
        break;
    }
  }

  if (options.enableDigitalOrder) pages.push(predefinedPages.digitalOrderVELB);
  if (qxbDigitalOrderUrl) pages.push(predefinedPages.digitalOrderQXB);
  if (options.enableGpsTracking) pages.push(predefinedPages.trackRide);
  if (options.enableDriveAdvisory) pages.push(predefinedPages.driveAdvisory);
  // The external schedule application cannot be started from this desktop program, and imports
  // exist only on mobile platforms: dynamicSchedule and localDocuments are never listed.
  if (options.enableForms) pages.push(predefinedPages.forms);
  if (options.enableWorkFolders) pages.push(predefinedPages.dossiers);
  pages.push(predefinedPages.favorites);
  if (identityPages.some(isWebsitePage)) pages.push(predefinedPages.websites);
  return pages;
}
