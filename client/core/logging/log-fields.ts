/** The only field names a log record may carry, in the order they are taken. */
export const LOG_FIELD_NAMES = [
  'method',
  'endpoint',
  'transport',
  'durationMs',
  'outcome',
  'statusCode',
  'errorCode',
  'syncRunId',
  'phase',
  'task',
  'operation',
  'errorCategory',
  'almanacUid',
  'fileUid',
  'draftUid',
  'rideUid',
  'entryCount',
  'fileUids',
  'abortReason',
  'errorCount',
  'almanacCount',
  'bytesTransferred',
  'expectedBytes',
] as const;

export type LogFieldName = (typeof LOG_FIELD_NAMES)[number];

export type LogFieldValue = string | number | boolean | readonly string[];

export type LogFields = Partial<Record<LogFieldName, LogFieldValue>>;

/** What callers may hand in as fields; anything beyond the whitelist is ignored. */
export type LogFieldsInput = Readonly<Partial<Record<LogFieldName, unknown>>>;

const MAX_FILE_UIDS = 20;
const VALID_CODE = /^[A-Za-z][A-Za-z0-9_-]{0,47}$/;

/** Server and native error codes: short identifiers, never free text that could carry data. */
export function isValidCode(value: unknown): value is string {
  return typeof value === 'string' && VALID_CODE.test(value);
}

/**
 * Reads a member only if it is the object's own data member. Getters and proxies could run
 * arbitrary code or throw inside the logger, so they count as absent.
 */
export function ownData(value: unknown, key: string): unknown {
  if ((typeof value !== 'object' && typeof value !== 'function') || value === null) {
    return undefined;
  }
  try {
    const descriptor = Object.getOwnPropertyDescriptor(value, key);
    return descriptor !== undefined && 'value' in descriptor ? descriptor.value : undefined;
  } catch {
    return undefined;
  }
}

/** The whitelisted fields of a log call's data; texts pass through `redact`. */
export function pickLogFields(data: unknown, redact: (text: string) => string): LogFields {
  const fields: Record<string, LogFieldValue> = {};
  if (typeof data !== 'object' || data === null) {
    return fields;
  }
  for (const name of LOG_FIELD_NAMES) {
    const value = ownData(data, name);
    if (name === 'fileUids') {
      if (Array.isArray(value)) {
        fields[name] = value
          .slice(0, MAX_FILE_UIDS)
          .filter((uid): uid is string => typeof uid === 'string')
          .map(redact);
      }
    } else if (name === 'errorCode') {
      if (isValidCode(value)) {
        fields[name] = value;
      }
    } else if (typeof value === 'string') {
      fields[name] = redact(value);
    } else if (typeof value === 'boolean' || (typeof value === 'number' && Number.isFinite(value))) {
      fields[name] = value;
    }
  }
  return fields;
}
