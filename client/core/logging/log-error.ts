import { HttpErrorResponse } from '@angular/common/http';

import { LogFields, isValidCode, ownData } from './log-fields';
import { LogErrorPart } from './log-record';
import { redactStack, redactText } from './redact';

export interface NormalizedLogError {
  readonly part?: LogErrorPart;
  readonly fields: LogFields;
}

function isPlainRecord(value: unknown): value is object {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    return false;
  }
  try {
    const prototype = Object.getPrototypeOf(value);
    return prototype === Object.prototype || prototype === null;
  } catch {
    return false;
  }
}

/** The error a warning or error call carries in its data, when no error is passed explicitly. */
export function errorOfLogData(data: unknown): unknown {
  if (Array.isArray(data)) {
    return ownData(data, '0');
  }
  if (isPlainRecord(data)) {
    const error = ownData(data, 'error');
    return error === undefined || error === null ? data : error;
  }
  return data;
}

// Standard error members live on the prototype, so they are read normally, but defensively.
function textMember(error: Error, key: 'name' | 'message' | 'stack'): string | undefined {
  try {
    const value = error[key];
    return typeof value === 'string' ? value : undefined;
  } catch {
    return undefined;
  }
}

function fromHttpErrorResponse(error: HttpErrorResponse): NormalizedLogError {
  const status = ownData(error, 'status');
  const code = ownData(ownData(error, 'error'), 'code');
  const name = ownData(error, 'name');
  const fields: LogFields = {
    ...(typeof status === 'number' && Number.isFinite(status) ? { statusCode: status } : {}),
    ...(isValidCode(code) ? { errorCode: code } : {}),
  };
  return {
    fields,
    part: {
      name: typeof name === 'string' ? redactText(name) : 'HttpErrorResponse',
      message: `HTTP request failed (status ${String(status)}).`,
    },
  };
}

function fromError(error: Error): NormalizedLogError {
  const code = ownData(error, 'code');
  const stack = textMember(error, 'stack');
  const redactedStack = stack === undefined ? undefined : redactStack(stack);
  return {
    fields: isValidCode(code) ? { errorCode: code } : {},
    part: {
      name: redactText(textMember(error, 'name') ?? 'Error'),
      message: redactText(textMember(error, 'message') ?? ''),
      ...(redactedStack === undefined ? {} : { stack: redactedStack }),
    },
  };
}

// Host command failures arrive as plain objects with a code, a message and sometimes a status.
function fromFailureObject(failure: object): NormalizedLogError {
  const code = ownData(failure, 'code');
  const status = ownData(failure, 'httpStatus');
  const message = ownData(failure, 'message');
  const fields: LogFields = {
    ...(isValidCode(code) ? { errorCode: code } : {}),
    ...(typeof status === 'number' && Number.isFinite(status) ? { statusCode: status } : {}),
  };
  if (!isValidCode(code) && typeof message !== 'string') {
    return { fields };
  }
  return {
    fields,
    part: {
      name: 'PluginError',
      message: typeof message === 'string' ? redactText(message) : 'Native operation failed.',
    },
  };
}

/** Turns whatever was thrown into a redacted error part and the fields it contributes. */
export function normalizeLogError(error: unknown): NormalizedLogError {
  if (typeof error === 'string') {
    return error === '' ? { fields: {} } : { fields: {}, part: { name: 'Error', message: redactText(error) } };
  }
  if (error instanceof HttpErrorResponse) {
    return fromHttpErrorResponse(error);
  }
  if (error instanceof Error) {
    return fromError(error);
  }
  if (typeof error === 'object' && error !== null) {
    return fromFailureObject(error);
  }
  return { fields: {} };
}
