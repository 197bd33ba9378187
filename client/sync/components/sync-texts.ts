// The texts of the synchronisation panel and widget, as pure functions of the numbers, the
// language's texts and its locale. A number that is not finite shows nothing.
import { formatNumber } from '@angular/common';

import { formatFileSize } from '../../core/pipes/file-size.pipe';
import type { SynchronizationProgress } from '../progress/progress-record';

export type Translate = (key: string, params?: Record<string, unknown>) => string;

const UI = 'synchronizationUserInterface';
const MIB = 1_048_576;
const TWO_DECIMALS = '1.2-2';

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
/** A count as the panel uses it: anything but a finite number counts as none. */
export const countOf = (value: unknown): number => (finite(value) ? value : 0);

/** How long ago the last synchronisation was; recomputed by the caller on every tick. */
export function lastSyncAgeText(t: Translate, lastSync: number | undefined, now: number): string {
  if (!finite(lastSync) || !finite(now)) return t(`${UI}.noLastSync`);
  const seconds = Math.floor(Math.max(0, now - lastSync) / 1000);
  const minutes = Math.floor(seconds / 60);
  const hours = Math.floor(minutes / 60);
  const days = Math.floor(hours / 24);
  const ago = (value: number, unit: string) => t(`${UI}.lastSyncAgo`, { value, timeUnit: t(`${UI}.${unit}`) });
  if (seconds < 60) return t(`${UI}.justNow`);
  if (minutes === 1) return ago(1, 'timeMinute');
  if (minutes < 60) return ago(minutes, 'timeMinutes');
  if (hours === 1) return ago(1, 'timeHour');
  if (hours < 24) return ago(hours, 'timeHours');
  if (days === 1) return ago(1, 'timeDay');
  return ago(days, 'timeDays');
}

/** The remaining time in seconds as text; nothing when it cannot be told. */
export function remainingTimeText(t: Translate, seconds: number | undefined): string | undefined {
  if (!finite(seconds) || seconds < 0) return undefined;
  const minutes = Math.ceil(seconds / 60);
  if (seconds < 60) return t(`${UI}.remainingTime.lessThanMinute`);
  if (seconds > 3600) return t(`${UI}.remainingTime.moreThanHour`);
  if (minutes === 1) return t(`${UI}.remainingTime.oneMinute`);
  return t(`${UI}.remainingTime.minutes`, { minutes });
}

export function speedText(bytesPerSecond: number, locale: string): string | undefined {
  if (!finite(bytesPerSecond) || bytesPerSecond < 0) return undefined;
  return bytesPerSecond >= MIB
    ? `${formatNumber(bytesPerSecond / MIB, locale, TWO_DECIMALS)} MB/s`
    : `${formatNumber(bytesPerSecond / 1024, locale, TWO_DECIMALS)} KB/s`;
}

/** The grey line beside the item count: share and bytes, speed, remaining time. */
export function transferLine(t: Translate, progress: SynchronizationProgress, locale: string): string | undefined {
  const total = countOf(progress.totalByteCount);
  const current = countOf(progress.currentByteCount);
  if (!(total > 0) && !(current > 0)) return undefined;
  const bytes = (value: number) => formatFileSize(value, locale, TWO_DECIMALS);
  const parts: string[] = [];
  const percentage = progress.currentFilePercentage;
  if (total > 0 && finite(percentage)) {
    parts.push(`${formatNumber(percentage, locale, '1.1-1')} % (${bytes(current)}/${bytes(total)})`);
  } else {
    parts.push(bytes(current));
  }
  const speed = speedText(progress.downloadSpeed, locale);
  if (speed !== undefined) parts.push(speed);
  const remaining = total > 0 ? remainingTimeText(t, progress.timeRemaining) : undefined;
  if (remaining !== undefined) parts.push(remaining);
  return parts.join(' | ');
}
