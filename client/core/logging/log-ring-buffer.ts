import { InjectionToken } from '@angular/core';

import { LogRecord } from './log-record';

/** Capacity of the buffer that holds records until the upload is switched on. */
export const REMOTE_LOGGER_MAX_BYTES = new InjectionToken<number>('REMOTE_LOGGER_MAX_BYTES', {
  providedIn: 'root',
  factory: () => 128 * 1024,
});

interface Entry {
  readonly sequence: number;
  readonly record: LogRecord;
  readonly size: number;
}

const encoder = new TextEncoder();

/**
 * The most recent records, bounded by their size as JSON. When it overflows, ordinary records
 * go first, oldest first, so warnings and errors are what survive a long quiet period.
 */
export class LogRingBuffer {
  // Two queues in arrival order; the sequence restores the common order for a snapshot.
  private ordinary: Entry[] = [];
  private important: Entry[] = [];
  private sequence = 0;
  private total = 0;

  constructor(private readonly capacity: number) {}

  get sizeInBytes(): number {
    return this.total;
  }

  add(record: LogRecord, important: boolean): void {
    let json: string | undefined;
    try {
      json = JSON.stringify(record);
    } catch {
      return;
    }
    if (json === undefined) {
      return;
    }
    const size = encoder.encode(json).length;
    if (size > this.capacity) {
      return;
    }
    (important ? this.important : this.ordinary).push({ sequence: this.sequence++, record, size });
    this.total += size;
    while (this.total > this.capacity) {
      const evicted = this.ordinary.length > 0 ? this.ordinary.shift() : this.important.shift();
      this.total -= evicted?.size ?? 0;
    }
  }

  snapshot(): LogRecord[] {
    const merged: LogRecord[] = [];
    let o = 0;
    let i = 0;
    while (o < this.ordinary.length || i < this.important.length) {
      const takeOrdinary =
        i >= this.important.length ||
        (o < this.ordinary.length && this.ordinary[o].sequence < this.important[i].sequence);
      merged.push(takeOrdinary ? this.ordinary[o++].record : this.important[i++].record);
    }
    return merged;
  }

  clear(): void {
    this.ordinary = [];
    this.important = [];
    this.total = 0;
  }
}
