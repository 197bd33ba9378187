import { Injectable, inject, isDevMode } from '@angular/core';

import { LogLevel } from './log-level';
import { RemoteLoggerService } from './remote-logger.service';

/**
 * The one logging entry of the client: every class logs here with its own name as context.
 * Records go to `RemoteLoggerService`; development builds also echo them to the console, since
 * production builds must not write log data there.
 */
@Injectable({ providedIn: 'root' })
export class LoggerService {
  private readonly remote = inject(RemoteLoggerService);
  private readonly echo = isDevMode();

  log(context: string, text: string, data: unknown = null, level: LogLevel = LogLevel.Debug): void {
    const message = `${new Date().toLocaleString()}: ${context}: ${text}`;
    this.remote.log(message, data, level);
    if (this.echo) {
      console.debug(`[${level}] ${message}`, ...(data === null ? [] : [data]));
    }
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
  logHttp(context: string, fields: Readonly<Record<string, unknown>>, error?: unknown): void {
    const quiet = ['success', 'not_modified', 'canceled'].includes(String(fields['outcome']));
    const data = error === undefined ? fields : { ...fields, error };
    this.log(context, 'HTTP request completed', data, quiet ? LogLevel.Debug : LogLevel.Warning);
  }

  setRemoteLogging(on: boolean): void {
    this.debug('LoggerService', 'setRemoteLogging');
    this.remote.setRemoteLogging(on);
  }

  setRemoteDeviceId(id: string): void {
    this.remote.setDeviceId(id);
  }
}
