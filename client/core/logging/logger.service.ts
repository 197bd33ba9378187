import { Injectable, inject } from '@angular/core';

import { LogFieldsInput } from './log-fields';
import { LogLevel } from './log-level';
import { RemoteLoggerService } from './remote-logger.service';

const QUIET_HTTP_OUTCOMES: readonly unknown[] = ['success', 'not_modified', 'canceled'];

// What `new Date().toLocaleString()` writes, from one formatter: making a new one per record cost
// more than the rest of the record.
const STAMP = new Intl.DateTimeFormat(undefined, {
  year: 'numeric',
  month: 'numeric',
  day: 'numeric',
  hour: 'numeric',
  minute: 'numeric',
  second: 'numeric',
});

/**
 * The one logging entry of the client: every class logs here with its own name as context.
 * It writes nothing to the console; records go to `RemoteLoggerService`, which keeps them
 * in memory and sends them only while support mode is on.
 */
@Injectable({ providedIn: 'root' })
export class LoggerService {
  private readonly remote = inject(RemoteLoggerService);

  /**
   * `data` may be a record (whitelisted members become fields, its `error` member is the error of
   * a warning or error), a list (its first element is the error), or an error itself.
   */
  log(context: string, text: string, data: unknown = null, level: LogLevel = LogLevel.Debug): void {
    this.remote.log(this.message(context, text), data, level);
  }

  debug(context: string, text: string, data: unknown = null): void {
    this.log(context, text, data, LogLevel.Debug);
  }

  info(context: string, text: string, data: unknown = null): void {
    this.log(context, text, data, LogLevel.Info);
  }

  warn(context: string, text: string, data: unknown = null): void {
    this.log(context, text, data, LogLevel.Warning);
  }

  error(context: string, text: string, data: unknown = null): void {
    this.log(context, text, data, LogLevel.Error);
  }

  /** One record per finished HTTP request; only unusual outcomes count as warnings. */
  logHttp(context: string, fields: LogFieldsInput, error?: unknown): void {
    const level = QUIET_HTTP_OUTCOMES.includes(fields.outcome) ? LogLevel.Debug : LogLevel.Warning;
    this.remote.log(this.message(context, 'HTTP request completed'), fields, level, error);
  }

  setRemoteLogging(on: boolean): void {
    this.debug('LoggerService', 'setRemoteLogging');
    this.remote.setRemoteLogging(on);
  }

  setRemoteDeviceId(id: string): void {
    this.remote.setDeviceId(id);
  }

  private message(context: string, text: string): string {
    return `${STAMP.format(Date.now())}: ${context}: ${text}`;
  }
}
