import { Injectable, InjectionToken, computed, inject, signal } from '@angular/core';

import {
  INITIAL_PROGRESS,
  type ProgressRecord,
  type ProgressUpdate,
  type SynchronizationProgress,
  applyProgressUpdate,
  deriveProgress,
} from './progress-record';

/** Milliseconds of a monotonic clock; tests give their own. */
export const MONOTONIC_CLOCK = new InjectionToken<() => number>('MONOTONIC_CLOCK', {
  providedIn: 'root',
  factory: () => () => performance.now(),
});

const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * The progress of the running synchronisation. The record exists exactly while a run is active,
 * so the run's single-run guard and its logout watch read it. Updates without a record do nothing.
 */
@Injectable({ providedIn: 'root' })
export class SynchronizationProgressService {
  private readonly clock = inject(MONOTONIC_CLOCK);
  private readonly record = signal<ProgressRecord | undefined>(undefined);

  readonly synchronizationProgress = computed<SynchronizationProgress | undefined>(() => {
    const record = this.record();
    return record && deriveProgress(record);
  });

  /** Stores the record before its first wait, so a second start in the same turn sees it. */
  async initSyncProgress(): Promise<void> {
    this.record.set(INITIAL_PROGRESS);
    await nextTurn();
  }

  async unsetProgressState(): Promise<void> {
    this.record.set(undefined);
    await nextTurn();
  }

  updateTotal(totalFileCount: number, totalByteCount: number): Promise<void> {
    return this.apply({ totalFileCount, totalByteCount, resetsStep: true, currentFileCount: 0, currentByteCount: 0 });
  }

  updateTaskDescription(taskDescription: string): Promise<void> {
    return this.apply({ taskDescription });
  }

  updateCurrentByteCount(currentByteCount: number): Promise<void> {
    return this.apply({ currentByteCount });
  }

  addToCurrentBytesCount(addBytes: number): Promise<void> {
    return this.apply({ addBytes });
  }

  updateTotalByteCount(totalByteCount: number): Promise<void> {
    return this.apply({ totalByteCount });
  }

  updateByteCounts(currentByteCount: number, totalByteCount: number): Promise<void> {
    return this.apply({ currentByteCount, totalByteCount });
  }

  /** One file more, or `files` at once. */
  increaseCurrentFileCount(files = 1): Promise<void> {
    return this.apply(files === 1 ? { increaseFileCount: true } : { addFiles: files });
  }

  updateCurrentFileLabel(currentFileLabel: string): Promise<void> {
    return this.apply({ currentFileLabel });
  }

  // Reads the record when applied: additions from interleaved workers add up.
  private async apply(update: ProgressUpdate): Promise<void> {
    const record = this.record();
    if (!record) return;
    this.record.set(applyProgressUpdate(record, update, Math.floor(this.clock())));
    await nextTurn();
  }
}
