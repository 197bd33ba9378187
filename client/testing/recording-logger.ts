// Stands in for LoggerService where a test looks at the HTTP diagnostics records themselves.
import type { Provider } from '@angular/core';

import { LoggerService } from '../core/logging/logger.service';

export interface HttpLogEntry {
  readonly context: string;
  readonly fields: Readonly<Record<string, unknown>>;
  /** Only present when the call passed one. */
  readonly error?: unknown;
}

export interface LogEntry {
  readonly level: 'debug' | 'info' | 'warn' | 'error';
  readonly context: string;
  readonly text: string;
  readonly data: unknown;
}

export class RecordingLogger {
  readonly http: HttpLogEntry[] = [];
  readonly entries: LogEntry[] = [];

  logHttp(context: string, fields: Readonly<Record<string, unknown>>, ...error: unknown[]): void {
    this.http.push(error.length === 0 ? { context, fields } : { context, fields, error: error[0] });
  }

  debug(context: string, text: string, data: unknown = null): void {
    this.entries.push({ level: 'debug', context, text, data });
  }
  info(context: string, text: string, data: unknown = null): void {
    this.entries.push({ level: 'info', context, text, data });
  }
  warn(context: string, text: string, data: unknown = null): void {
    this.entries.push({ level: 'warn', context, text, data });
  }
  error(context: string, text: string, data: unknown = null): void {
    this.entries.push({ level: 'error', context, text, data });
  }
  log(): void {}

  /** The texts logged at a level, each after its context. */
  texts(level: LogEntry['level']): string[] {
    return this.entries.filter((entry) => entry.level === level).map((entry) => `${entry.context}: ${entry.text}`);
  }
}

export function provideRecordingLogger(logger: RecordingLogger): Provider {
  return { provide: LoggerService, useValue: logger };
}
