import { Injectable, inject, signal } from '@angular/core';

import { CleanUpFilesService } from '../../core/clean-up/clean-up-files.service';
import { LoggerService } from '../../core/logging/logger.service';
import { GlobalKeyValueStorageService } from '../../core/storage/global-key-value-storage.service';
import { UserStorageKeys } from '../../core/storage/storage-keys';
import type { FileEntry } from '../catalogue/file-entry';
import { DocumentOwnershipRepository } from '../ownership/document-ownership.repository';
import {
  LEGACY_INDEX_KEY,
  LEGACY_OWNERSHIP_KEY,
  legacyFile,
  legacyFileList,
  legacyIndex,
  legacyOwnershipRows,
  legacyTimetableFiles,
} from './legacy-layout';

const CONTEXT = 'LegacyDataMigrationService';
const LOCK_NAME = 'tamorlink-legacy-migration';

/**
 * Converts the storage layout of earlier builds at start, and wipes all local data for the
 * start-up error view. Every step of the conversion can run again to the same result, so a
 * start that was cut off converts the rest on the next one.
 */
@Injectable({ providedIn: 'root' })
export class LegacyDataMigrationService {
  // The repository, not the tracker: a tracker created later must read the converted rows.
  private readonly ownership = inject(DocumentOwnershipRepository);
  private readonly cleanUp = inject(CleanUpFilesService);
  private readonly storage = inject(GlobalKeyValueStorageService);
  private readonly logger = inject(LoggerService);

  private readonly completedState = signal(false);
  private readonly failedState = signal(false);
  private readonly resettingState = signal(false);
  private readonly resetFailedState = signal(false);
  private run?: Promise<void>;

  readonly completed = this.completedState.asReadonly();
  readonly failed = this.failedState.asReadonly();
  readonly resetting = this.resettingState.asReadonly();
  readonly resetFailed = this.resetFailedState.asReadonly();

  /** Runs once per client life; later calls share the first run. */
  initialize(): Promise<void> {
    this.run ??= withLock(() => this.convert()).then(
      () => this.completedState.set(true),
      (error: unknown) => {
        this.failedState.set(true);
        this.logger.error(CONTEXT, 'initialize', error);
        throw error;
      },
    );
    return this.run;
  }

  /** Deletes the ownership database, the data folder's entries and every key; tries each step. */
  async resetLocalData(): Promise<void> {
    if (this.resettingState()) return;
    this.resettingState.set(true);
    this.resetFailedState.set(false);
    try {
      const failures = await withLock(async () => {
        const steps = [() => this.ownership.reset(), () => this.cleanUp.deleteAllFiles(), () => this.storage.clear()];
        const errors: unknown[] = [];
        for (const step of steps) {
          try {
            await step();
          } catch (error) {
            errors.push(error);
          }
        }
        return errors;
      });
      if (failures.length > 0) {
        const error = new AggregateError(failures, 'Could not reset all local data.');
        this.resetFailedState.set(true);
        this.logger.error(CONTEXT, 'resetLocalData', error);
        throw error;
      }
    } finally {
      this.resettingState.set(false);
    }
  }

  private async convert(): Promise<void> {
    await this.storage.ready;
    const keys = await this.storage.keys();
    if (!Array.isArray(keys)) throw new Error('Could not enumerate local storage.');
    if (keys.includes(LEGACY_OWNERSHIP_KEY)) await this.convertOwnership();
    for (const key of keys) {
      const prefix = LEGACY_INDEX_KEY.exec(key)?.[1];
      if (prefix) await this.convertUser(prefix);
    }
  }

  private async convertOwnership(): Promise<void> {
    const { rows, dropped } = legacyOwnershipRows(await this.storage.get<unknown>(LEGACY_OWNERSHIP_KEY));
    await this.ownership.replaceRows(rows);
    await this.storage.remove(LEGACY_OWNERSHIP_KEY);
    const skipped = dropped.map((row) => `${row.checksum} (${row.scope}: ${row.usageCount})`).join(', ');
    this.logger.info(
      CONTEXT,
      `Converted ${rows.length} document ownerships.${dropped.length > 0 ? ` Dropped ${dropped.length} with a count of 0 or less: ${skipped}.` : ''}`,
    );
  }

  /** Reads and checks everything of the user first, writes the list, and only then removes the old keys. */
  private async convertUser(prefix: string): Promise<void> {
    const indexKey = `${prefix}fileIdentifiers`;
    const listKey = prefix + UserStorageKeys.files;
    const index = legacyIndex(await this.storage.get<unknown>(indexKey), indexKey);
    const byUuid = new Map<string, FileEntry>();
    const list = await this.storage.get<unknown>(listKey);
    if (list !== undefined) for (const entry of legacyFileList(list)) byUuid.set(entry.uuid, entry);
    for (const uuid of index) {
      const stored = await this.storage.get<unknown>(`${prefix}files_${uuid}`);
      if (stored !== undefined) byUuid.set(uuid, legacyFile(stored));
    }
    const almanacsKey = `${prefix}${UserStorageKeys.almanacIdentifiers}`;
    for (const identifier of legacyIndex(await this.storage.get<unknown>(almanacsKey), almanacsKey)) {
      const almanac = await this.storage.get<unknown>(`${prefix}almanac_${identifier}`);
      if (almanac === undefined) continue;
      const timetable = legacyTimetableFiles(almanac);
      if (!timetable) continue;
      for (const entry of timetable) byUuid.set(entry.uuid, entry);
      break;
    }
    await this.storage.set(listKey, [...byUuid.values()]);
    for (const uuid of index) await this.storage.remove(`${prefix}files_${uuid}`);
    await this.storage.remove(indexKey);
    this.logger.info(CONTEXT, `Converted ${byUuid.size} files for ${prefix}.`);
  }
}

function withLock<T>(work: () => Promise<T>): Promise<T> {
  const locks = globalThis.navigator?.locks;
  return locks ? (locks.request(LOCK_NAME, work) as Promise<T>) : work();
}
