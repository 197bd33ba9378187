import type { LoggerService } from '../logging/logger.service';
import { normalizeEndpoint } from '../logging/normalize-endpoint';
import type { DiagnosticRecord, HttpTransport } from './diagnostic-record';

/** What the diagnostics need of the logger. */
export type HttpLogger = Pick<LoggerService, 'logHttp'>;

/** Writes the one record of a request: its outcome fields and, for a failure, the error. */
export type HttpDiagnosticsRecorder = (fields: DiagnosticRecord, error?: unknown) => void;

/**
 * Starts the clock of one request and returns the function that writes its record. The record
 * names the normalised endpoint only: URLs carry secrets in their queries.
 */
export function createHttpDiagnosticsLogger(
  logger: HttpLogger | null | undefined,
  context: string,
  method: string,
  url: string,
  transport: HttpTransport,
  base: DiagnosticRecord = {},
): HttpDiagnosticsRecorder {
  const started = performance.now();
  return (fields, error) => {
    if (!logger) return;
    try {
      const record: DiagnosticRecord = {
        ...base,
        ...fields,
        method,
        endpoint: normalizeEndpoint(url),
        transport,
        durationMs: Math.round(performance.now() - started),
      };
      if (error === undefined) logger.logHttp(context, record);
      else logger.logHttp(context, record, error);
    } catch {
      // Diagnostics never change a request's result.
    }
  };
}
