import { Injectable, computed, inject, signal } from '@angular/core';

import type { DiagnosticRecord } from '../../core/diagnostics/diagnostic-record';
import { LoggerService } from '../../core/logging/logger.service';
import { scopedKey } from '../../core/storage/scoped-key';
import { SerialChain } from '../../core/store/serial-chain';
import type { UserProfile } from '../../core/user/user-profile';
import type { DocumentOwnershipRow } from './document-ownership-row';
import { DocumentOwnershipRepository } from './document-ownership.repository';

const CONTEXT = 'DocumentOwnershipTrackerService';

interface PendingBooking {
  readonly checksum: string;
  readonly scope: string;
  readonly count: number | undefined;
  readonly diagnostic: DiagnosticRecord | undefined;
  readonly resolve: (booked: boolean) => void;
}

interface PendingRelease {
  readonly checksum: string;
  readonly scope: string;
  readonly removeAll: boolean;
  readonly resolve: (freed: boolean) => void;
  readonly reject: (error: unknown) => void;
}

/** Changes of one kind queued together behind the changes before them. */
type OpenGroup = { readonly kind: 'book'; readonly items: PendingBooking[] } | { readonly kind: 'release'; readonly items: PendingRelease[] };

/** The checksums whose rows changed since a reader's cursor, or everything. */
export interface OwnershipChanges {
  readonly cursor: number;
  /** Undefined when the reader is to look at every row again. */
  readonly checksums: readonly string[] | undefined;
}

// Readers further behind than this many changes read everything again.
const JOURNAL_KEPT = 4096;

/** Counts by scope, per checksum. */
export type OwnershipCopy = ReadonlyMap<string, ReadonlyMap<string, number>>;

/** The scope of a profile in the ownership rows. */
export function ownershipScope(profile: UserProfile): string {
  return scopedKey(profile, '');
}

function copyOf(rows: readonly DocumentOwnershipRow[]): Map<string, ReadonlyMap<string, number>> {
  const copy = new Map<string, Map<string, number>>();
  for (const row of rows) {
    let scopes = copy.get(row.checksum);
    if (!scopes) copy.set(row.checksum, (scopes = new Map()));
    scopes.set(row.scope, row.usageCount);
  }
  return copy;
}

function rowsByChecksum(rows: readonly DocumentOwnershipRow[]): Map<string, DocumentOwnershipRow[]> {
  const by = new Map<string, DocumentOwnershipRow[]>();
  for (const row of rows) {
    let list = by.get(row.checksum);
    if (!list) by.set(row.checksum, (list = []));
    list.push(row);
  }
  return by;
}

/**
 * What the client asks of document ownership. It answers reads from an in-memory copy of the rows
 * and runs every change after the previous one, so changes land in call order.
 */
@Injectable({ providedIn: 'root' })
export class DocumentOwnershipTrackerService {
  private readonly repository = inject(DocumentOwnershipRepository);
  private readonly logger = inject(LoggerService);
  private readonly chain = new SerialChain();
  /** Bookings or releases queued together; undefined once a change of another kind came. */
  private openGroup: OpenGroup | undefined;
  // Inner maps are replaced, never changed, so a shallow copy of the outer one is a snapshot.
  private rows = new Map<string, ReadonlyMap<string, number>>();
  private readonly version = signal(0);
  /**
   * The checksum of each change to the copy, so that readers update what they derive per
   * checksum instead of from all rows: `journal[i]` is change `journalStart + i`. A replacement of
   * the whole copy starts it again.
   */
  private journal: string[] = [];
  private journalStart = 0;
  private readonly firstReadDone = signal(false);
  private firstRead: Promise<void> | undefined;

  /** A snapshot of the rows; undefined until the first read has ended. */
  readonly documentOwnershipRepository = computed<OwnershipCopy | undefined>(() => {
    this.version();
    return this.firstReadDone() ? new Map(this.rows) : undefined;
  });

  constructor() {
    void this.ready().catch(() => undefined);
  }

  /**
   * Books one use, or sets `count` uses. False when that failed (it never throws). Bookings asked
   * for while earlier changes run go to the database together, in one call, when their turn comes:
   * eight downloads at a time would otherwise wait for each other's round trips. Any other change
   * closes the group, so every change still lands in call order.
   */
  addFileOwnership(checksum: string, profile: UserProfile, count?: number, diagnostic?: DiagnosticRecord): Promise<boolean> {
    return new Promise<boolean>((resolve) => {
      const booking = { checksum, scope: ownershipScope(profile), count, diagnostic, resolve };
      const open = this.openGroup;
      if (open?.kind === 'book') {
        open.items.push(booking);
        return;
      }
      const group: OpenGroup = { kind: 'book', items: [booking] };
      void this.changeOfGroup(group, () => this.book(group.items)).catch(() => group.items.forEach((each) => each.resolve(false)));
    });
  }

  /**
   * Releases one use (or the scope's row); true when no scope owns the checksum any more.
   * Releases asked for while earlier changes run go to the database together, as bookings do; a
   * second release of the same checksum waits for the group before it.
   */
  removeFileOwnership(checksum: string, profile: UserProfile, removeAll = false): Promise<boolean> {
    return new Promise<boolean>((resolve, reject) => {
      const release = { checksum, scope: ownershipScope(profile), removeAll, resolve, reject };
      const open = this.openGroup;
      // Each release answers for the rows its own statement leaves: one per checksum in a group.
      if (open?.kind === 'release' && !open.items.some((each) => each.checksum === checksum)) {
        open.items.push(release);
        return;
      }
      const group: OpenGroup = { kind: 'release', items: [release] };
      void this.changeOfGroup(group, () => this.release(group.items)).catch((error: unknown) => group.items.forEach((each) => each.reject(error)));
    });
  }

  /** From the copy, at once: whether the scope holds a use of the checksum. */
  isOwned(checksum: string, scope: string): boolean {
    return (this.rows.get(checksum)?.get(scope) ?? 0) > 0;
  }

  /** From the copy, at once: the checksums the scope holds a use of. */
  ownedChecksums(scope: string): Set<string> {
    const owned = new Set<string>();
    for (const [checksum, scopes] of this.rows) if ((scopes.get(scope) ?? 0) > 0) owned.add(checksum);
    return owned;
  }

  /**
   * The position of the copy's last change; reading it ties a derived value to every change.
   * Undefined until the first read has ended.
   */
  readonly changeCursor = computed<number | undefined>(() => {
    this.version();
    return this.firstReadDone() ? this.journalStart + this.journal.length : undefined;
  });

  /** What changed after `cursor` (a value `changeCursor` gave). */
  changesSince(cursor: number): OwnershipChanges {
    const now = this.journalStart + this.journal.length;
    const checksums = cursor >= this.journalStart && cursor <= now ? this.journal.slice(cursor - this.journalStart) : undefined;
    return { cursor: now, checksums };
  }

  /** From the copy: waits for the first read, not for queued changes. */
  async hasFileOwnership(checksum: string, profile: UserProfile): Promise<boolean> {
    await this.ready();
    return (this.rows.get(checksum)?.get(ownershipScope(profile)) ?? 0) > 0;
  }

  /** From the copy: whether a scope other than the profile's uses the checksum; waits for the first read. */
  async ownedByOthers(checksum: string, profile: UserProfile): Promise<boolean> {
    await this.ready();
    const own = ownershipScope(profile);
    return [...(this.rows.get(checksum) ?? [])].some(([scope, count]) => scope !== own && count > 0);
  }

  getOrphanedFileChecksumsForUser(profile: UserProfile): Promise<string[]> {
    return this.change(async () => {
      try {
        return await this.repository.getOrphanedChecksums(ownershipScope(profile));
      } catch (error) {
        this.logger.error(CONTEXT, 'Failed to retrieve orphaned file checksums for the user.', error);
        throw error;
      }
    });
  }

  removeAllFileOwnershipsForUser(profile: UserProfile): Promise<void> {
    return this.change(async () => {
      try {
        this.replace(await this.repository.removeAllForScope(ownershipScope(profile)));
      } catch (error) {
        this.logger.error(CONTEXT, 'Failed to remove all document ownerships for the user.', error);
        throw new Error('Could not remove document ownerships for user.', { cause: error });
      }
    });
  }

  /**
   * Deletes every row, closes the database and deletes its files; also when the rows could never
   * be read, so that a wipe goes on.
   */
  clearDocumentOwnership(): Promise<void> {
    this.openGroup = undefined;
    return this.chain.run(async () => {
      await this.firstRead?.catch(() => undefined);
      try {
        await this.repository.clear();
        this.replace([]);
      } catch (error) {
        this.logger.error(CONTEXT, 'Failed to clear all document ownerships.', error);
        throw error;
      }
    });
  }

  /** Reads every row again. */
  refreshDocumentOwnership(): Promise<void> {
    return this.change(async () => this.replace(await this.repository.readAll()));
  }

  private async release(group: readonly PendingRelease[]): Promise<void> {
    try {
      const [{ checksum, scope, removeAll }] = group;
      const rows =
        group.length === 1
          ? await this.repository.remove(checksum, scope, removeAll)
          : await this.repository.removeEach(group.map((each) => ({ checksum: each.checksum, scope: each.scope, removeAll: each.removeAll })));
      const left = rowsByChecksum(rows);
      for (const each of group) this.patch(each.checksum, left.get(each.checksum) ?? []);
      for (const each of group) each.resolve(!left.has(each.checksum));
    } catch (error) {
      for (const each of group) {
        this.logger.error(CONTEXT, 'Failed to remove file ownership.', error);
        each.reject(error);
      }
    }
  }

  private async book(group: readonly PendingBooking[]): Promise<void> {
    try {
      const rows = rowsByChecksum(await this.repository.addAll(group.map(({ checksum, scope, count }) => ({ checksum, scope, count }))));
      for (const { checksum } of group) this.patch(checksum, rows.get(checksum) ?? []);
      for (const each of group) each.resolve(true);
    } catch (error) {
      for (const { diagnostic, resolve } of group) {
        this.logger.error(
          CONTEXT,
          'Failed to add file ownership.',
          diagnostic ? { ...diagnostic, phase: 'persist_ownership', outcome: 'error', error } : error,
        );
        resolve(false);
      }
    }
  }

  private change<T>(work: () => Promise<T>): Promise<T> {
    this.openGroup = undefined; // what comes after this change waits for it
    return this.chain.run(async () => {
      await this.ready();
      return work();
    });
  }

  /** Queues a group's change; the group takes more changes of its kind until its turn comes. */
  private changeOfGroup(group: OpenGroup, work: () => Promise<void>): Promise<void> {
    const queued = this.change(() => {
      if (this.openGroup === group) this.openGroup = undefined;
      return work();
    });
    this.openGroup = group;
    return queued;
  }

  /** The first read; after a failed one, the next caller starts another. */
  private ready(): Promise<void> {
    this.firstRead ??= this.repository.readAll().then(
      (rows) => {
        this.replace(rows);
        this.firstReadDone.set(true);
      },
      (error: unknown) => {
        this.firstRead = undefined;
        this.logger.error(CONTEXT, 'Failed to load document ownerships from storage.', error);
        throw new Error('Could not init documentOwnershipTracker', { cause: error });
      },
    );
    return this.firstRead;
  }

  private patch(checksum: string, rows: readonly DocumentOwnershipRow[]): void {
    const scopes = copyOf(rows).get(checksum);
    if (scopes) this.rows.set(checksum, scopes);
    else this.rows.delete(checksum);
    this.journal.push(checksum);
    if (this.journal.length > JOURNAL_KEPT * 2) {
      this.journalStart += JOURNAL_KEPT;
      this.journal = this.journal.slice(JOURNAL_KEPT);
    }
    this.version.update((v) => v + 1);
  }

  private replace(rows: readonly DocumentOwnershipRow[]): void {
    this.rows = copyOf(rows);
    // Every reader's cursor now lies before the journal: they read everything again.
    this.journalStart += this.journal.length + 1;
    this.journal = [];
    this.version.update((v) => v + 1);
  }
}
