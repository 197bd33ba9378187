import { Injectable } from '@angular/core';

import { createPlatformVariant } from '../../core/platform/create-platform-variant';
import { DesktopDocumentOwnershipSqliteService } from './desktop-document-ownership-sqlite.service';
import type { DocumentOwnershipRow } from './document-ownership-row';

export interface OwnershipBooking {
  readonly checksum: string;
  readonly scope: string;
  /** Exactly this many uses; without it, one use more. */
  readonly count?: number;
}

export interface OwnershipRelease {
  readonly checksum: string;
  readonly scope: string;
  /** The scope's whole row; without it, one use less. */
  readonly removeAll: boolean;
}

/**
 * The ownership rows on disk. Operations run one after another in call order; each logs its
 * failure and passes it on, and a failure does not stop the ones queued behind it.
 */
@Injectable({
  providedIn: 'root',
  useFactory: createPlatformVariant<DocumentOwnershipRepository>({
    desktop: () => new DesktopDocumentOwnershipSqliteService(),
  }),
})
export abstract class DocumentOwnershipRepository {
  /** Every row, ordered by checksum and scope. */
  abstract readAll(): Promise<DocumentOwnershipRow[]>;

  /** Replaces every row with the given ones in one statement. */
  abstract replaceRows(rows: readonly DocumentOwnershipRow[]): Promise<void>;

  /** The checksums the scope owns and no other scope does, ordered. */
  abstract getOrphanedChecksums(scope: string): Promise<string[]>;

  /** Drops the scope's rows; resolves with every row left. */
  abstract removeAllForScope(scope: string): Promise<DocumentOwnershipRow[]>;

  /** One more use, or exactly `count` uses; resolves with the checksum's rows. */
  abstract add(checksum: string, scope: string, count?: number): Promise<DocumentOwnershipRow[]>;

  /** `add` for each booking, in one go (at most one booking per checksum and scope); resolves with the rows of every checksum named. */
  abstract addAll(bookings: readonly OwnershipBooking[]): Promise<DocumentOwnershipRow[]>;

  /** One use less (the row goes at 0), or the scope's whole row; resolves with the checksum's rows. */
  abstract remove(checksum: string, scope: string, removeAll: boolean): Promise<DocumentOwnershipRow[]>;

  /** `remove` for each release, in one go (at most one release per checksum); resolves with the rows of every checksum named. */
  abstract removeEach(releases: readonly OwnershipRelease[]): Promise<DocumentOwnershipRow[]>;

  /** Closes the database without opening it and deletes its files. */
  abstract reset(): Promise<void>;

  /** Deletes every row, closes the database and deletes its files; a database that cannot be opened is deleted unopened. */
  abstract clear(): Promise<void>;
}
