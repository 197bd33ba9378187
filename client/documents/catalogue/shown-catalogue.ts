import type { FileEntry } from './file-entry';

/** The shown entries and the lookups the pages use. */
export interface Catalogue {
  readonly files: readonly FileEntry[];
  /** By `uuid`; the last entry of a `uuid` wins. */
  readonly byUuid: ReadonlyMap<string, FileEntry>;
  /** By `parentUuid` ("" for none), each list in catalogue order. */
  readonly byParent: ReadonlyMap<string, readonly FileEntry[]>;
}

/**
 * The stored entries shown with their availability. A change of the stored list builds it anew; a
 * change of some checksums' availability replaces only the entries that carry them, so that one
 * document's release costs that document and not the whole catalogue. The two lookups are updated
 * in place and are the same objects from one update to the next: readers learn of a change from
 * a new `Catalogue`, never from the maps' identity. A shown copy is reused for as long as its
 * availability holds, so unchanged entries keep their identity for the views.
 */
export class ShownCatalogue {
  private stored: readonly FileEntry[] | undefined;
  private current: Catalogue = { files: [], byUuid: new Map(), byParent: new Map() };
  private byUuid = new Map<string, FileEntry>();
  private byParent = new Map<string, FileEntry[]>();
  /** Positions in `files` by checksum. */
  private positions = new Map<string, number[]>();
  /** Each entry's position in its parent's list. */
  private slots: number[] = [];
  private readonly copies = new WeakMap<FileEntry, FileEntry>();

  /** Everything from the stored list; the same catalogue when no shown entry changed. */
  rebuild(stored: readonly FileEntry[], isAvailable: (checksum: string) => boolean): Catalogue {
    const files = stored.map((entry) => this.shown(entry, isAvailable));
    if (stored === this.stored && files.every((file, i) => file === this.current.files[i])) return this.current;
    this.stored = stored;
    this.byUuid = new Map();
    this.byParent = new Map();
    this.positions = new Map();
    this.slots = [];
    files.forEach((file, i) => {
      this.byUuid.set(file.uuid, file);
      const parent = file.parentUuid ?? '';
      let children = this.byParent.get(parent);
      if (!children) this.byParent.set(parent, (children = []));
      this.slots.push(children.push(file) - 1);
      if (!file.checksum) return;
      let at = this.positions.get(file.checksum);
      if (!at) this.positions.set(file.checksum, (at = []));
      at.push(i);
    });
    this.current = { files, byUuid: this.byUuid, byParent: this.byParent };
    return this.current;
  }

  /** Only these checksums' availability may have changed; the same catalogue when none did. */
  update(checksums: Iterable<string>, isAvailable: (checksum: string) => boolean): Catalogue {
    let files: FileEntry[] | undefined;
    const parents = new Map<string, FileEntry[]>();
    for (const checksum of new Set(checksums)) {
      for (const i of this.positions.get(checksum) ?? []) {
        const before = this.current.files[i];
        const after = this.shown(this.stored![i], isAvailable);
        if (after === before) continue;
        files ??= [...this.current.files];
        files[i] = after;
        if (this.byUuid.get(before.uuid) === before) this.byUuid.set(after.uuid, after);
        const parent = before.parentUuid ?? '';
        let children = parents.get(parent);
        if (!children) parents.set(parent, (children = [...this.byParent.get(parent)!]));
        children[this.slots[i]] = after;
      }
    }
    if (!files) return this.current;
    for (const [parent, children] of parents) this.byParent.set(parent, children);
    this.current = { files, byUuid: this.byUuid, byParent: this.byParent };
    return this.current;
  }

  private shown(entry: FileEntry, isAvailable: (checksum: string) => boolean): FileEntry {
    const available = entry.checksum ? isAvailable(entry.checksum) : undefined;
    const previous = this.copies.get(entry);
    if (previous && previous.isAvailable === available) return previous;
    const copy = { ...entry, isAvailable: available };
    this.copies.set(entry, copy);
    return copy;
  }
}
