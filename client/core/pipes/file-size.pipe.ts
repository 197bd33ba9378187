import { formatNumber } from '@angular/common';
import { Pipe, PipeTransform } from '@angular/core';

const UNITS = ['Bytes', 'KB', 'MB', 'GB', 'TB'];

/**
 * A byte count in binary units: "1.5 KB". The digit rule is Angular's "a.b-c" (at least a integer
 * digits, b to c fraction digits); lists pass the active language as locale.
 */
export function formatFileSize(bytes: number, locale = 'en', digits = '1.0-2'): string {
  if (bytes === 0) {
    return `${formatNumber(0, locale, digits)} ${UNITS[0]}`;
  }
  const power = Math.floor(Math.log(bytes) / Math.log(1024));
  const unit = Number.isFinite(power) ? Math.min(Math.max(power, 0), UNITS.length - 1) : 0;
  return `${formatNumber(bytes / 1024 ** unit, locale, digits)} ${UNITS[unit]}`;
}

@Pipe({ name: 'fileSize' })
export class FileSizePipe implements PipeTransform {
  transform(bytes: number, locale = 'en', digits = '1.0-2'): string {
    return formatFileSize(bytes, locale, digits);
  }
}
