import { inject } from '@angular/core';
import * as z from 'zod/mini';

import { APP_DATA_DIRECTORY, invokeHost } from '../../core/host-bridge';
import { LoggerService } from '../../core/logging/logger.service';
import { appDataFileExists, resolveAppDataPath } from '../../core/platform/app-data-path';
import { StorageWriteBlock } from '../../core/storage/storage-write-block';
import { SerialChain } from '../../core/store/serial-chain';
import { type DocumentOwnershipRow, documentOwnershipRowsSchema } from './document-ownership-row';
import type { DocumentOwnershipRepository, OwnershipBooking, OwnershipRelease } from './document-ownership.repository';
import * as sql from './ownership-statements';

const CONTEXT = 'DesktopDocumentOwnershipSqliteService';

const versionRowsSchema = z.array(z.object({ user_version: z.int() })).check(z.minLength(1));
const checksumRowsSchema = z.array(z.object({ checksum: z.string() }));

export class DesktopDocumentOwnershipSqliteService implements DocumentOwnershipRepository {
  private readonly logger = inject(LoggerService);
  private readonly writeBlock = inject(StorageWriteBlock);
  private readonly chain = new SerialChain();
  private connection: string | undefined;

  readAll(): Promise<DocumentOwnershipRow[]> {
    return this.queued('Failed to read document ownerships from SQLite.', (db) => this.selectRows(db, sql.SELECT_ALL, []));
  }

  replaceRows(rows: readonly DocumentOwnershipRow[]): Promise<void> {
    const json = JSON.stringify(rows.map(({ checksum, scope, usageCount }) => ({ checksum, scope, usageCount })));
    return this.queued('Failed to replace document ownerships in SQLite.', async (db) => {
      await this.execute(db, sql.REPLACE_ROWS, [json]);
    });
  }

  getOrphanedChecksums(scope: string): Promise<string[]> {
    return this.queued('Failed to retrieve orphaned file checksums from SQLite.', async (db) => {
      const rows = checksumRowsSchema.parse(await this.select(db, sql.SELECT_ORPHANS, [scope]));
      return rows.map((row) => row.checksum);
    });
  }

  removeAllForScope(scope: string): Promise<DocumentOwnershipRow[]> {
    return this.queued('Failed to remove all document ownerships for the scope from SQLite.', async (db) => {
      await this.execute(db, sql.DELETE_SCOPE, [scope]);
      return this.selectRows(db, sql.SELECT_ALL, []);
    });
  }

  add(checksum: string, scope: string, count?: number): Promise<DocumentOwnershipRow[]> {
    // The change and the read of the checksum's rows in one call: a booking is one round trip.
    return this.queued('Failed to add file ownership in SQLite.', (db) =>
      count === undefined
        ? this.selectRows(db, `${sql.ADD_ONE};\n${sql.SELECT_CHECKSUM}`, [checksum, scope])
        : this.selectRows(db, `${sql.SET_COUNT};\n${sql.SELECT_CHECKSUM}`, [checksum, scope, count]),
    );
  }

  addAll(bookings: readonly OwnershipBooking[]): Promise<DocumentOwnershipRow[]> {
    const json = JSON.stringify(bookings.map(({ checksum, scope, count }) => ({ checksum, scope, count: count ?? null })));
    return this.queued('Failed to add file ownership in SQLite.', (db) =>
      this.selectRows(db, `${sql.ADD_ONE_EACH};\n${sql.SET_COUNT_EACH};\n${sql.SELECT_CHECKSUMS_NAMED}`, [json]),
    );
  }

  removeEach(releases: readonly OwnershipRelease[]): Promise<DocumentOwnershipRow[]> {
    const json = JSON.stringify(releases.map(({ checksum, scope, removeAll }) => ({ checksum, scope, all: removeAll })));
    return this.queued('Failed to remove file ownership from SQLite.', (db) =>
      this.selectRows(db, `${sql.RELEASE_ONE_EACH};\n${sql.RELEASE_ALL_EACH};\n${sql.SELECT_CHECKSUMS_NAMED}`, [json]),
    );
  }

  remove(checksum: string, scope: string, removeAll: boolean): Promise<DocumentOwnershipRow[]> {
    return this.queued('Failed to remove file ownership from SQLite.', (db) =>
      this.selectRows(db, `${removeAll ? sql.RELEASE_ALL : sql.RELEASE_ONE};\n${sql.SELECT_CHECKSUM}`, [checksum, scope]),
    );
  }

  reset(): Promise<void> {
    return this.logged('Failed to reset the document ownership SQLite database.', async () => {
      await this.closeConnection();
      await this.deleteDatabaseFiles();
    });
  }

  clear(): Promise<void> {
    return this.logged('Failed to clear the document ownership SQLite database.', async () => {
      let db: string | undefined;
      try {
        db = await this.open();
      } catch (error) {
        // A file that is no database, or of a newer version, goes all the same, unopened.
        this.logger.warn(CONTEXT, 'The document ownership database cannot be opened; its files are deleted unopened.', error);
      }
      if (db !== undefined) await this.execute(db, sql.DELETE_EVERY_ROW, []);
      await this.closeConnection();
      await this.deleteDatabaseFiles();
    });
  }

  private queued<T>(failure: string, work: (db: string) => Promise<T>): Promise<T> {
    return this.logged(failure, async () => work(await this.open()));
  }

  private logged<T>(failure: string, work: () => Promise<T>): Promise<T> {
    return this.chain.run(async () => {
      try {
        return await work();
      } catch (error) {
        this.logger.error(CONTEXT, failure, error);
        throw error;
      }
    });
  }

  /** Runs on the chain only, so two openings never overlap. */
  private async open(): Promise<string> {
    if (this.connection !== undefined) return this.connection;
    // Opening creates the file: not again once a wipe has deleted it.
    this.writeBlock.check('ownership database');
    let loaded: string | undefined;
    try {
      await invokeHost('plugin:fs|mkdir', { path: await resolveAppDataPath(sql.DATABASE_FOLDER), options: { recursive: true } });
      const db = await invokeHost<string>('plugin:sql|load', { db: `sqlite:${await resolveAppDataPath(sql.DATABASE_PATH)}` });
      loaded = db;
      const [{ user_version: version }] = versionRowsSchema.parse(await this.select(db, sql.READ_VERSION, []));
      if (version > sql.SCHEMA_VERSION) throw new Error(`Unsupported document ownership database version: ${version}`);
      // One write-ahead log instead of a journal file made and deleted per booking. Only after the
      // version check: the mode is kept in the file's header, and a refused file stays as it was.
      await this.select(db, sql.WRITE_AHEAD_LOG, []);
      await this.execute(db, sql.NORMAL_SYNC, []);
      if (version === 0) await this.execute(db, sql.CREATE_SCHEMA, []);
      for (const statement of sql.CREATE_VIEWS_AND_TRIGGERS) await this.execute(db, statement, []);
      this.connection = db;
      return db;
    } catch (error) {
      if (loaded !== undefined) {
        await invokeHost('plugin:sql|close', { db: loaded }).catch((closeError: unknown) =>
          this.logger.error(
            CONTEXT,
            'Failed to close the document ownership SQLite connection after initialization failed.',
            closeError,
          ),
        );
      }
      throw error;
    }
  }

  private async closeConnection(): Promise<void> {
    const db = this.connection;
    this.connection = undefined;
    if (db !== undefined) await invokeHost('plugin:sql|close', { db });
  }

  private async deleteDatabaseFiles(): Promise<void> {
    for (const suffix of sql.DATABASE_FILE_SUFFIXES) {
      const path = sql.DATABASE_PATH + suffix;
      if (await appDataFileExists(path)) {
        await invokeHost('plugin:fs|remove', { path, options: { baseDir: APP_DATA_DIRECTORY } });
      }
    }
  }

  private async selectRows(db: string, query: string, values: unknown[]): Promise<DocumentOwnershipRow[]> {
    return documentOwnershipRowsSchema.parse(await this.select(db, query, values));
  }

  private select(db: string, query: string, values: unknown[]): Promise<unknown> {
    return invokeHost<unknown>('plugin:sql|select', { db, query, values });
  }

  private execute(db: string, query: string, values: unknown[]): Promise<unknown> {
    return invokeHost<unknown>('plugin:sql|execute', { db, query, values });
  }
}
