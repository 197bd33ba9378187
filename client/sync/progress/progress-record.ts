// The arithmetic of the synchronisation progress: pure functions over the stored record, so the
// speed and restart rules are tested without a run.

/** The speed is measured over this window; one measurement before it stays for interpolation. */
export const SPEED_WINDOW_MS = 5_000;

export interface Measurement {
  /** Whole milliseconds of a monotonic clock. */
  readonly at: number;
  readonly bytes: number;
}

export interface ProgressRecord {
  readonly taskDescription: string;
  readonly totalFileCount: number;
  readonly currentFileCount: number;
  readonly totalByteCount: number;
  readonly currentByteCount: number;
  readonly currentFileLabel: string;
  readonly measurements: readonly Measurement[] | undefined;
}

export const INITIAL_PROGRESS: ProgressRecord = {
  taskDescription: '',
  totalFileCount: 0,
  currentFileCount: 0,
  totalByteCount: 0,
  currentByteCount: 0,
  currentFileLabel: '',
  measurements: undefined,
};

/** One change of the record; absent members stay as they are. */
export interface ProgressUpdate {
  readonly taskDescription?: string;
  readonly totalFileCount?: number;
  /** Set by `updateTotal` only: a new step starts. */
  readonly resetsStep?: boolean;
  readonly currentFileCount?: number;
  readonly increaseFileCount?: boolean;
  /** Files done since the last update, added at once. */
  readonly addFiles?: number;
  readonly currentByteCount?: number;
  readonly addBytes?: number;
  readonly totalByteCount?: number;
  readonly currentFileLabel?: string;
}

export type SynchronizationProgress = Omit<ProgressRecord, 'measurements'> & {
  /** 0 to 100, one decimal. */
  readonly currentFilePercentage: number;
  /** Bytes per second over the last window. */
  readonly downloadSpeed: number;
  /** Seconds; absent while it cannot be told. */
  readonly timeRemaining: number | undefined;
};

function measure(record: ProgressRecord, update: ProgressUpdate, bytes: number, total: number, now: number): readonly Measurement[] {
  const list = record.measurements;
  const restarts =
    list === undefined ||
    update.resetsStep === true ||
    (update.currentByteCount === 0 && update.totalByteCount !== undefined) ||
    total !== record.totalByteCount ||
    bytes < record.currentByteCount;
  if (restarts) return [{ at: now, bytes }];
  if (update.currentByteCount === undefined && update.addBytes === undefined) return list;
  const next = [...list];
  if (next.length > 1 && next[next.length - 1].at === now) next[next.length - 1] = { at: now, bytes };
  else next.push({ at: now, bytes });
  while (next.length > 1 && next[1].at < now - SPEED_WINDOW_MS) next.shift();
  return next;
}

/** The record after one update at `now`. */
export function applyProgressUpdate(record: ProgressRecord, update: ProgressUpdate, now: number): ProgressRecord {
  const bytes = update.currentByteCount ?? record.currentByteCount + (update.addBytes ?? 0);
  const total = update.totalByteCount ?? record.totalByteCount;
  return {
    taskDescription: update.taskDescription ?? record.taskDescription,
    totalFileCount: update.totalFileCount ?? record.totalFileCount,
    currentFileCount: update.increaseFileCount
      ? record.currentFileCount + 1
      : update.addFiles !== undefined
        ? record.currentFileCount + update.addFiles
        : (update.currentFileCount ?? record.currentFileCount),
    totalByteCount: total,
    currentByteCount: bytes,
    currentFileLabel: update.currentFileLabel ?? record.currentFileLabel,
    measurements: measure(record, update, bytes, total, now),
  };
}

/** Bytes per second over the window that ends at the last measurement. */
export function speedOf(measurements: readonly Measurement[] | undefined): number {
  if (!measurements || measurements.length === 0) return 0;
  const first = measurements[0];
  const last = measurements[measurements.length - 1];
  const windowStart = Math.max(first.at, last.at - SPEED_WINDOW_MS);
  const span = last.at - windowStart;
  if (span <= 0) return 0;
  let base = first.bytes;
  const second = measurements[1];
  if (second !== undefined && windowStart > first.at) {
    base += ((second.bytes - first.bytes) * (windowStart - first.at)) / (second.at - first.at);
  }
  const speed = ((last.bytes - base) * 1000) / span;
  return Number.isFinite(speed) && speed > 0 ? speed : 0;
}

/** What the panel shows. */
export function deriveProgress(record: ProgressRecord): SynchronizationProgress {
  const { measurements, ...shown } = record;
  const downloadSpeed = speedOf(measurements);
  if (!(record.totalByteCount > 0)) return { ...shown, currentFilePercentage: 0, downloadSpeed, timeRemaining: undefined };
  const permille = Math.round((record.currentByteCount * 1000) / record.totalByteCount) / 10;
  const currentFilePercentage = Number.isFinite(permille) ? Math.min(permille, 100) : 0;
  const remaining = Math.max(record.totalByteCount - record.currentByteCount, 0);
  let timeRemaining: number | undefined;
  if (remaining === 0) timeRemaining = 0;
  else if (downloadSpeed > 0) {
    const seconds = remaining / downloadSpeed;
    timeRemaining = Number.isFinite(seconds) ? seconds : undefined;
  }
  return { ...shown, currentFilePercentage, downloadSpeed, timeRemaining };
}
