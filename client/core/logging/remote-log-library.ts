import { InjectionToken } from '@angular/core';
import {
  datadogLogs,
  type HandlerType,
  type LogsInitConfiguration,
  type StatusType,
  type TrackingConsent,
} from '@datadog/browser-logs';

/** The part of the remote-logging library the client uses; tests provide a fake. */
export interface RemoteLogLibrary {
  init(configuration: LogsInitConfiguration): void;
  setTrackingConsent(consent: TrackingConsent): void;
  setGlobalContextProperty(key: string, value: unknown): void;
  removeGlobalContextProperty(key: string): void;
  readonly logger: {
    setHandler(handler: HandlerType): void;
    log(message: string, context?: object, status?: StatusType, error?: Error): void;
  };
}

export const REMOTE_LOG_LIBRARY = new InjectionToken<RemoteLogLibrary>('REMOTE_LOG_LIBRARY', {
  providedIn: 'root',
  factory: () => datadogLogs,
});
