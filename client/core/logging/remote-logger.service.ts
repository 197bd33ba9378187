import { Injectable, signal } from '@angular/core';

import { LogLevel } from './log-level';

/**
 * Receives every log record. Without a remote-log intake configured it keeps and sends
 * nothing, which is all this client does until the upload is built.
 */
@Injectable({ providedIn: 'root' })
export class RemoteLoggerService {
  private readonly sessionId = signal<string | undefined>(undefined);

  /** The current upload session, while records are being sent. */
  readonly debugSessionId = this.sessionId.asReadonly();

  log(_message: string, _data: unknown, _level: LogLevel, _error?: unknown): void {}

  setRemoteLogging(_on: boolean): void {}

  setDeviceId(_id: string): void {}
}
