import type { AlmanacManifest } from '../../documents/catalogue/file-entry';
import { almanacLookupKey } from '../../identity/almanac-path';
import type { AssignedAlmanacIdentity } from '../../identity/identity.model';
import type { RemoteAlmanacInfo } from '../pre-sync-result';

/** What names an almanac: a server list entry or a manifest. */
export interface AlmanacLike {
  readonly path: string;
  readonly version?: unknown;
}

/** Listed almanacs, in list order, that are not stored or whose version text differs. */
export function getAlmanacsToDownload(
  stored: ReadonlyMap<string, AlmanacManifest>,
  remote: ReadonlyMap<string, RemoteAlmanacInfo>,
): string[] {
  return [...remote.values()]
    .filter((info) => {
      const manifest = stored.get(info.identifier);
      return !manifest || String(manifest.version) !== String(info.version);
    })
    .map((info) => info.identifier);
}

/** Stored almanacs, in stored order, that the server no longer lists. */
export function getAlmanacsToDelete(
  stored: ReadonlyMap<string, AlmanacManifest>,
  remote: ReadonlyMap<string, RemoteAlmanacInfo>,
): string[] {
  return [...stored.keys()].filter((identifier) => !remote.has(identifier));
}

/** The display name of an almanac path; kept in reports in German as it is. */
export function getAlmanacName(path: string, isKnowledge: boolean): string {
  const segments = path.replace(/\/+$/, '').split('/');
  const last = segments[segments.length - 1] ?? '';
  if (segments.length === 2 && segments[0] === 'userfilebox') return 'Benutzerpostfach';
  if (isKnowledge && last !== '') return `Kenntnisse/${last}`;
  return last !== '' ? last : 'Dateien';
}

/** Whether the almanac's path is the path of one of the user's knowledge collections. */
export function isKnowledgeAlmanac(almanac: AlmanacLike, knowledgePaths: readonly (string | undefined)[]): boolean {
  const key = almanacLookupKey(almanac.path);
  return key !== '' && knowledgePaths.some((path) => path !== undefined && almanacLookupKey(path) === key);
}

export function generateAlmanacName(almanac: AlmanacLike, knowledgePaths: readonly (string | undefined)[]): string {
  return getAlmanacName(almanac.path, isKnowledgeAlmanac(almanac, knowledgePaths));
}

/** The identity folder page that publishes the almanac, found by its path. */
export function getAlmanacGroup(
  almanac: AlmanacLike,
  assigned: ReadonlyMap<string, AssignedAlmanacIdentity>,
): AssignedAlmanacIdentity | undefined {
  const key = almanacLookupKey(almanac.path);
  for (const [path, identity] of assigned) if (almanacLookupKey(path) === key) return identity;
  return undefined;
}
