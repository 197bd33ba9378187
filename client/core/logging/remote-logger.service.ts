import { Injectable, inject, signal } from '@angular/core';
import { v4 as uuidV4 } from 'uuid';

import { AppEnvironment, RemoteLogConfiguration, appEnvironment } from '../platform/app-environment';
import { errorOfLogData, normalizeLogError } from './log-error';
import { pickLogFields } from './log-fields';
import { LogLevel } from './log-level';
import { LogRecord, isImportant } from './log-record';
import { LogRingBuffer, REMOTE_LOGGER_MAX_BYTES } from './log-ring-buffer';
import { REMOTE_LOG_LIBRARY, RemoteLogLibrary } from './remote-log-library';
import { createRemoteLogSendFilter } from './remote-log-send-filter';
import { redactText } from './redact';

const CLIENT_TOKEN = /^[A-Za-z]{3}[0-9a-fA-F]{32}$/;

const LIBRARY_STATUS = {
  [LogLevel.Error]: 'error',
  [LogLevel.Warning]: 'warn',
  [LogLevel.Info]: 'info',
  [LogLevel.Debug]: 'debug',
} as const;

// The repository carries empty placeholders; only a real token and site switch the logger on.
function usableConfiguration(environment: AppEnvironment): RemoteLogConfiguration | undefined {
  const configuration = environment.datadog;
  return configuration !== undefined && CLIENT_TOKEN.test(configuration.clientToken) && configuration.site !== ''
    ? configuration
    : undefined;
}

function errorObject(record: LogRecord): Error | undefined {
  if (record.error === undefined) {
    return undefined;
  }
  const { name, message, stack } = record.error;
  const error = new Error(message);
  error.name = name;
  // Never the stack of this call site: only what the record carries.
  error.stack = stack === undefined ? undefined : `${name}: ${message}\n${stack}`;
  return error;
}

/**
 * Holds the most recent records and, only while support mode has switched the upload on,
 * sends them redacted to the remote log intake, the buffered ones first.
 */
@Injectable({ providedIn: 'root' })
export class RemoteLoggerService {
  private readonly environment = inject(appEnvironment);
  private readonly configuration = usableConfiguration(this.environment);
  private readonly library: RemoteLogLibrary | undefined = this.configuration && inject(REMOTE_LOG_LIBRARY);
  private readonly buffer = new LogRingBuffer(inject(REMOTE_LOGGER_MAX_BYTES));
  // A plain flag beside the signal, so that logging inside a reactive context tracks nothing.
  private uploading = false;
  private readonly sessionId = signal<string | undefined>(undefined);

  /** The current upload session, while records are being sent. */
  readonly debugSessionId = this.sessionId.asReadonly();

  constructor() {
    this.startLibrary();
  }

  log(message: string, data: unknown, level: LogLevel, error?: unknown): void {
    try {
      if (this.configuration === undefined) {
        return;
      }
      const important = isImportant(level);
      const source = error !== undefined ? error : important ? errorOfLogData(data) : undefined;
      const normalized = source === undefined ? { fields: {} } : normalizeLogError(source);
      const record: LogRecord = {
        timestamp: Date.now(),
        msg: redactText(String(message)),
        fields: { ...normalized.fields, ...pickLogFields(data, redactText) },
        ...(normalized.part === undefined ? {} : { error: normalized.part }),
        logLevel: level,
      };
      if (this.uploading) {
        this.send(record, false);
      } else {
        this.buffer.add(record, important);
      }
    } catch {
      // Logging must never fail its caller; the record is lost.
    }
  }

  setRemoteLogging(on: boolean): void {
    const library = this.library;
    if (library === undefined || on === this.uploading) {
      return;
    }
    try {
      if (on) {
        const id = uuidV4();
        this.uploading = true;
        this.sessionId.set(id);
        library.setGlobalContextProperty('debugSessionId', id);
        library.logger.setHandler('http');
        library.setTrackingConsent('granted');
        const buffered = this.buffer.snapshot();
        this.buffer.clear();
        for (const record of buffered) {
          this.send(record, true);
        }
      } else {
        this.uploading = false;
        this.sessionId.set(undefined);
        library.removeGlobalContextProperty('debugSessionId');
        library.logger.setHandler('silent');
        library.setTrackingConsent('not-granted');
      }
    } catch {
      // A failing library must not break support mode.
    }
  }

  setDeviceId(id: string): void {
    try {
      this.library?.setGlobalContextProperty('deviceId', id);
    } catch {
      // See setRemoteLogging.
    }
  }

  private startLibrary(): void {
    const { configuration, library } = this;
    if (configuration === undefined || library === undefined) {
      return;
    }
    try {
      library.init({
        clientToken: configuration.clientToken,
        site: configuration.site,
        service: configuration.service,
        env: this.environment.production ? 'production' : 'development',
        version: this.environment.version,
        forwardErrorsToLogs: true,
        forwardConsoleLogs: [],
        sessionSampleRate: 100,
        sessionPersistence: ['cookie', 'local-storage', 'memory'],
        trackingConsent: 'not-granted',
        silentMultipleInit: true,
        beforeSend: createRemoteLogSendFilter(() => this.uploading),
        ...(configuration.intakeUrl ? { proxy: configuration.intakeUrl } : {}),
      });
      library.logger.setHandler('silent');
    } catch {
      // Without a working library the client still runs; it just cannot upload.
    }
  }

  private send(record: LogRecord, buffered: boolean): void {
    try {
      const context = buffered ? { ...record.fields, origin: 'ringbuffer', logTimestamp: record.timestamp } : record.fields;
      this.library?.logger.log(record.msg, context, LIBRARY_STATUS[record.logLevel], errorObject(record));
    } catch {
      // The record is lost.
    }
  }
}
