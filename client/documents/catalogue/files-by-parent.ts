import type { FileEntry } from './file-entry';

/** Entries by `parentUuid`, each list in catalogue order. */
export function indexByParent<T extends FileEntry>(files: readonly T[]): ReadonlyMap<string, readonly T[]> {
  const index = new Map<string, T[]>();
  for (const file of files) {
    const parent = file.parentUuid ?? '';
    let children = index.get(parent);
    if (!children) index.set(parent, (children = []));
    children.push(file);
  }
  return index;
}
