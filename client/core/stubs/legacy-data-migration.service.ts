// Stand-in: replaced when the documents subsystem lands. There is no old layout to convert yet;
// the reset already deletes what exists today (the data folder and the key-value store).
import { Injectable, inject, signal } from '@angular/core';

import { CleanUpFilesService } from '../clean-up/clean-up-files.service';
import { LoggerService } from '../logging/logger.service';
import { GlobalKeyValueStorageService } from '../storage/global-key-value-storage.service';

const LOCK_NAME = 'tamorlink-legacy-migration';

@Injectable({ providedIn: 'root' })
export class LegacyDataMigrationService {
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

  initialize(): Promise<void> {
    this.run ??= this.storage.ready.then(
      () => this.completedState.set(true),
      (error: unknown) => {
        this.failedState.set(true);
        this.logger.error('LegacyDataMigrationService', 'initialize', error);
        throw error;
      },
    );
    return this.run;
  }

  async resetLocalData(): Promise<void> {
    if (this.resettingState()) {
      return;
    }
    this.resettingState.set(true);
    this.resetFailedState.set(false);
    try {
      const failures = await withLock(async () => {
        const steps = [() => this.cleanUp.deleteAllFiles(), () => this.storage.clear()];
        const errors: unknown[] = [];
        for (const step of steps) {
          await step().catch((error: unknown) => errors.push(error));
        }
        return errors;
      });
      if (failures.length > 0) {
        const error = new AggregateError(failures, 'Could not reset all local data.');
        this.resetFailedState.set(true);
        this.logger.error('LegacyDataMigrationService', 'resetLocalData', error);
        throw error;
      }
    } finally {
      this.resettingState.set(false);
    }
  }
}

function withLock<T>(work: () => Promise<T>): Promise<T> {
  const locks = globalThis.navigator?.locks;
  return locks ? (locks.request(LOCK_NAME, work) as Promise<T>) : work();
}
