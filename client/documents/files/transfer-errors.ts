import { redactSecretAssignments } from '../../core/logging/redact';

/** A reply outside 2xx; `httpStatus` keeps the status for the diagnostics. The URL's secrets are masked. */
export class DownloadStatusError extends Error {
  constructor(
    url: string,
    readonly httpStatus: number,
  ) {
    super(`Download failed for URL "${redactSecretAssignments(url)}" with status ${httpStatus}`);
  }
}

export const NO_WRITE_PROGRESS = 'Download file write made no valid progress.';
export const INCOMPLETE_BODY = 'Download ended before the expected content length was received.';

/** The expected length, when the header holds a plain non-negative integer. */
export function expectedLength(header: string | undefined): number | undefined {
  if (header === undefined || !/^\s*\d+\s*$/.test(header)) return undefined;
  const value = Number(header);
  return Number.isSafeInteger(value) ? value : undefined;
}

/** A document size the catalogue gives: a positive whole number of bytes, else unknown. */
export function knownSize(size: unknown): number | undefined {
  return typeof size === 'number' && Number.isSafeInteger(size) && size > 0 ? size : undefined;
}

// Statuses whose replies carry no body.
const BODILESS = new Set([101, 103, 204, 205, 304]);
export const hasBody = (status: number) => !BODILESS.has(status);
