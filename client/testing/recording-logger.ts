// Stands in for LoggerService where a test looks at the HTTP diagnostics records themselves.
import type { Provider } from '@angular/core';

import { LoggerService } from '../core/logging/logger.service';

export interface HttpLogEntry {
  readonly context: string;
  readonly fields: Readonly<Record<string, unknown>>;
  /** Only present when the call passed one. */
  readonly error?: unknown;
}

export class RecordingLogger {
  readonly http: HttpLogEntry[] = [];

  logHttp(context: string, fields: Readonly<Record<string, unknown>>, ...error: unknown[]): void {
    this.http.push(error.length === 0 ? { context, fields } : { context, fields, error: error[0] });
  }

  debug(): void {}
  info(): void {}
  warn(): void {}
  error(): void {}
  log(): void {}
}

export function provideRecordingLogger(logger: RecordingLogger): Provider {
  return { provide: LoggerService, useValue: logger };
}
