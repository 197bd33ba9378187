import { HttpErrorResponse } from '@angular/common/http';

import { isValidCode } from '../logging/log-fields';
import type { DiagnosticRecord, HttpOutcome } from './diagnostic-record';

// Codes of the mobile file-transfer plugin. They never occur on the desktop host, but errors
// that carry them are classified the same way everywhere.
const NATIVE_CODE_PREFIX = 'OS-PLUG-FLTR-';
const NATIVE_NOT_MODIFIED = 'OS-PLUG-FLTR-0009';
const NATIVE_HTTP_ERROR = 'OS-PLUG-FLTR-0010';
const NATIVE_CONNECTION_ERROR = 'OS-PLUG-FLTR-0008';

/** A member of whatever was thrown or received; anything that resists reading counts as absent. */
function read(value: unknown, name: string): unknown {
  if ((typeof value !== 'object' && typeof value !== 'function') || value === null) return undefined;
  try {
    return (value as Record<string, unknown>)[name];
  } catch {
    return undefined;
  }
}

const isHttpStatus = (status: number) => status >= 200 && status <= 299;

function withCode(fields: DiagnosticRecord, code: unknown): DiagnosticRecord {
  return isValidCode(code) ? { ...fields, errorCode: code } : fields;
}

/** The diagnostic fields of a received response. */
export function httpOutcomeFromStatus(
  status: number,
  body: unknown,
  isApplicationFailure?: (body: unknown) => boolean,
): DiagnosticRecord {
  if (status === 304) return { outcome: 'not_modified', statusCode: status };
  if (status === 0) return { outcome: 'network_error', statusCode: status };
  if (!isHttpStatus(status)) return withCode({ outcome: 'http_error', statusCode: status }, read(body, 'error'));
  if (read(body, 'success') === false || refusedByCaller(isApplicationFailure, body)) {
    return withCode({ outcome: 'application_error', statusCode: status }, read(body, 'code'));
  }
  return { outcome: 'success', statusCode: status };
}

// A judgement that fails is no judgement: diagnostics never change a request's result.
function refusedByCaller(isApplicationFailure: ((body: unknown) => boolean) | undefined, body: unknown): boolean {
  try {
    return isApplicationFailure?.(body) === true;
  } catch {
    return false;
  }
}

function statusOf(error: unknown, given: number | undefined): number | undefined {
  if (error instanceof HttpErrorResponse) return error.status;
  if (given !== undefined && given !== null) return given;
  const own = read(error, 'httpStatus');
  return typeof own === 'number' && Number.isFinite(own) ? own : undefined;
}

function isCancellation(error: unknown): boolean {
  if (read(error, 'name') === 'AbortError') return true;
  return error instanceof HttpErrorResponse && read(error.error, 'type') === 'abort';
}

/** The diagnostic fields of a request that failed, with the status if one was received. */
export function httpOutcomeFromError(error: unknown, status?: number): DiagnosticRecord {
  const known = statusOf(error, status);
  const code = read(error, 'code');
  const nativeCode = isValidCode(code) && code.startsWith(NATIVE_CODE_PREFIX) ? code : undefined;

  let outcome: HttpOutcome;
  if (isCancellation(error)) outcome = 'canceled';
  else if (known === 304 || nativeCode === NATIVE_NOT_MODIFIED) outcome = 'not_modified';
  else if (known === undefined || known === 0) {
    if (nativeCode === NATIVE_HTTP_ERROR) outcome = 'http_error';
    else if (nativeCode === undefined || nativeCode === NATIVE_CONNECTION_ERROR) outcome = 'network_error';
    else outcome = 'error';
  } else if (!isHttpStatus(known)) outcome = 'http_error';
  else outcome = 'error';

  return {
    outcome,
    ...(known === undefined ? {} : { statusCode: known }),
    ...(nativeCode === undefined ? {} : { errorCode: nativeCode }),
  };
}

/** The message a request fails with when its status is outside 2xx. */
export function httpStatusMessage(status: number, statusText: string): string {
  return `HTTP ${status} ${statusText}`.trimEnd();
}
