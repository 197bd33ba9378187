import { normalizeEndpoint } from './normalize-endpoint';
import { redactStack, redactText } from './redact';

/** What survives of events the library makes by itself (uncaught errors, failed requests). */
export const KEPT_EVENT_ATTRIBUTES: ReadonlySet<string> = new Set([
  'date',
  'message',
  'status',
  'origin',
  'service',
  'ddtags',
  'session',
  'session_id',
  'view',
  'http',
  'error',
  'deviceId',
  'debugSessionId',
]);

type EventRecord = Record<string, unknown>;

function isRecord(value: unknown): value is EventRecord {
  return typeof value === 'object' && value !== null;
}

function pageOrigin(url: unknown): string {
  try {
    const origin = new URL(String(url)).origin;
    return origin === 'null' ? '' : origin;
  } catch {
    return '';
  }
}

function filterHttp(http: EventRecord): EventRecord {
  const kept: EventRecord = {};
  if ('method' in http) {
    kept['method'] = http['method'];
  }
  if ('status_code' in http) {
    kept['status_code'] = http['status_code'];
  }
  if ('url' in http) {
    kept['url'] = normalizeEndpoint(String(http['url']));
  }
  return kept;
}

function filterError(error: EventRecord, fromNetwork: boolean): EventRecord {
  const kept: EventRecord = {};
  const { stack, message, kind } = error;
  if (!fromNetwork && typeof stack === 'string') {
    const redacted = redactStack(stack);
    if (redacted !== undefined) {
      kept['stack'] = redacted;
    }
  }
  if (typeof message === 'string') {
    kept['message'] = redactText(message);
  }
  if (typeof kind === 'string') {
    kept['kind'] = redactText(kind);
  }
  if ('handling' in error) {
    kept['handling'] = error['handling'];
  }
  return kept;
}

/**
 * The library's last step before an event leaves the webview: nothing while the upload is off,
 * nothing from the console, and of the library's own events only known, redacted attributes.
 * Any failure drops the event rather than risk sending it unfiltered.
 */
export function createRemoteLogSendFilter(isUploading: () => boolean): (event: object) => boolean {
  return (event) => {
    try {
      if (!isUploading()) {
        return false;
      }
      const record = event as EventRecord;
      const origin = record['origin'];
      if (origin === 'console') {
        return false;
      }
      if (origin !== 'logger' && origin !== 'ringbuffer') {
        for (const key of Object.keys(record)) {
          if (!KEPT_EVENT_ATTRIBUTES.has(key)) {
            delete record[key];
          }
        }
      }
      if (typeof record['message'] === 'string') {
        record['message'] = redactText(record['message']);
      }
      if ('view' in record) {
        record['view'] = { url: pageOrigin(isRecord(record['view']) ? record['view']['url'] : undefined) };
      }
      if ('http' in record) {
        record['http'] = isRecord(record['http']) ? filterHttp(record['http']) : {};
      }
      if ('error' in record) {
        record['error'] = isRecord(record['error']) ? filterError(record['error'], origin === 'network') : {};
      }
      delete record['usr'];
      delete record['account'];
      return true;
    } catch {
      return false;
    }
  };
}
