import type { User } from '../core/user/user';
import type { IdentityPage, ServerTitle } from './identity.model';
import { PageType, type PageTitle } from './predefined-pages';

/** What the placeholders of a path take from the user. */
export type PathUser = Pick<User, 'id' | 'syncGroupName' | 'lang'>;

/** Group first: a group name that itself holds "{userid}" gets the user id as well. */
export function resolvePlaceholders(path: string | null | undefined, user: PathUser): string | undefined {
  if (!path) return undefined;
  return path
    .replaceAll('{usergroup}', String(user.syncGroupName ?? ''))
    .replaceAll('{userid}', String(user.id ?? ''))
    .replaceAll('{userlang}', String(user.lang ?? ''));
}

export function normalizeTitle(title: ServerTitle | null | undefined, englishFallback?: string): PageTitle | undefined {
  if (title === null || title === undefined) return undefined;
  if (typeof title !== 'string') return title;
  return { de: title, en: englishFallback ?? title };
}

export type FolderKind = PageType.ReceiveForMe | PageType.ReceiveForGroup | PageType.ReceiveForEveryone;

export function folderKind(unresolvedPath: string | null | undefined): FolderKind {
  const path = unresolvedPath ?? '';
  if (path.includes('{userid}')) return PageType.ReceiveForMe;
  if (path.includes('{usergroup}')) return PageType.ReceiveForGroup;
  return PageType.ReceiveForEveryone;
}

/** A "web" page counts only with a config to open. */
export function isWebsitePage(page: IdentityPage): boolean {
  return page.type === 'web' && !!page.config;
}

/** The part of the almanac store a path lookup needs. */
export interface AlmanacsByPath {
  getAlmanacByPath(path: string): { readonly identifier: string } | undefined;
}

export function almanacIdentifierByPath(almanacs: AlmanacsByPath, resolvedPath: string | null | undefined): string | undefined {
  if (!resolvedPath) return undefined;
  return almanacs.getAlmanacByPath(resolvedPath)?.identifier;
}

/** A copy to change: same keys in the same order, each value copied one level deep. */
export function cloneMapValues<K, V extends object>(map: ReadonlyMap<K, V> | null | undefined): Map<K, V> {
  const copy = new Map<K, V>();
  for (const [key, value] of map ?? []) copy.set(key, (Array.isArray(value) ? [...value] : { ...value }) as V);
  return copy;
}

type WithoutConfirmation<T> = Omit<T, 'confirmationRequest' | 'needsConfirmation'>;

/** A file entry without its confirmation state; the entry itself when it has none. */
export function stripConfirmationFields<T extends object>(entry: T): WithoutConfirmation<T> {
  if (!('confirmationRequest' in entry) && !('needsConfirmation' in entry)) return entry;
  const { confirmationRequest: _request, needsConfirmation: _needs, ...rest } = entry as T & {
    confirmationRequest?: unknown;
    needsConfirmation?: unknown;
  };
  return rest as WithoutConfirmation<T>;
}
