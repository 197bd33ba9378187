import type { FileEntry, FileTag } from '../../documents/catalogue/file-entry';
import { YIELD_INTERVAL } from './almanac-reconciliation';

export interface AlmanacComparison {
  readonly addedEntries: FileEntry[];
  readonly removedEntries: FileEntry[];
  readonly metadataChangedEntries: FileEntry[];
}

const COMPARED = ['name', 'title', 'validFrom', 'validTo', 'visibleTo', 'visibleFrom'] as const;

const tagTexts = (tags: readonly FileTag[] | undefined) => (tags ?? []).map((tag) => JSON.stringify(tag)).sort();

/**
 * Whether an entry that kept its uuid changed. Content, folder and path count too: an entry whose
 * document or folder changed must be written again, or the device keeps the old one for good. A
 * stored entry without a path (an older build's) has no path to compare.
 */
export function metadataDiffers(old: FileEntry, next: FileEntry): boolean {
  const oldTags = tagTexts(old.tags);
  const newTags = tagTexts(next.tags);
  if (oldTags.length !== newTags.length || oldTags.some((text, i) => text !== newTags[i])) return true;
  if (COMPARED.some((field) => old[field] !== next[field])) return true;
  if (old.checksum !== next.checksum || old.parentUuid !== next.parentUuid) return true;
  return old.path !== undefined && old.path !== next.path;
}

/** Added, removed and changed entries by uuid; `turn` is given a chance every 500 steps. */
export async function compareAlmanacs(
  oldEntries: readonly FileEntry[],
  newEntries: readonly FileEntry[],
  turn: () => Promise<void>,
): Promise<AlmanacComparison> {
  const total = 2 * oldEntries.length + newEntries.length;
  let steps = 0;
  const step = async () => {
    steps += 1;
    if (steps % YIELD_INTERVAL === 0 && steps !== total) await turn();
  };
  const oldByUuid = new Map<string, FileEntry>();
  for (const entry of oldEntries) {
    if (!oldByUuid.has(entry.uuid)) oldByUuid.set(entry.uuid, entry);
    await step();
  }
  const result: AlmanacComparison = { addedEntries: [], removedEntries: [], metadataChangedEntries: [] };
  const newUuids = new Set<string>();
  for (const entry of newEntries) {
    newUuids.add(entry.uuid);
    const old = oldByUuid.get(entry.uuid);
    if (!old) result.addedEntries.push(entry);
    else if (metadataDiffers(old, entry)) result.metadataChangedEntries.push(entry);
    await step();
  }
  for (const entry of oldEntries) {
    if (!newUuids.has(entry.uuid)) result.removedEntries.push(entry);
    await step();
  }
  return result;
}
