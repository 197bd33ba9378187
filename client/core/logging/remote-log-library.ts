import { InjectionToken } from '@angular/core';
import type { HandlerType, LogsInitConfiguration, StatusType, TrackingConsent } from '@datadog/browser-logs';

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

/**
 * The library behind `load`, fetched with the first call instead of with the start; the calls
 * made until it is there follow in their order. A call that fails, or a library that cannot be
 * loaded, costs only those calls: logging must never fail its caller.
 */
export function deferredRemoteLogLibrary(load: () => Promise<RemoteLogLibrary>): RemoteLogLibrary {
  type Call = (library: RemoteLogLibrary) => void;
  let library: RemoteLogLibrary | undefined;
  let failed = false;
  let waiting: Call[] | undefined;
  const later = (call: Call) => {
    if (library !== undefined) {
      call(library);
    } else if (!failed) {
      if (waiting === undefined) {
        const queue: Call[] = [];
        waiting = queue;
        load().then(
          (loaded) => {
            library = loaded;
            for (const queued of queue) {
              try {
                queued(loaded);
              } catch {
                // That record or setting is lost.
              }
            }
            queue.length = 0;
          },
          () => {
            failed = true;
            queue.length = 0;
          },
        );
      }
      waiting.push(call);
    }
  };
  return {
    init: (configuration) => later((l) => l.init(configuration)),
    setTrackingConsent: (consent) => later((l) => l.setTrackingConsent(consent)),
    setGlobalContextProperty: (key, value) => later((l) => l.setGlobalContextProperty(key, value)),
    removeGlobalContextProperty: (key) => later((l) => l.removeGlobalContextProperty(key)),
    logger: {
      setHandler: (handler) => later((l) => l.logger.setHandler(handler)),
      log: (message, context, status, error) => later((l) => l.logger.log(message, context, status, error)),
    },
  };
}

export const REMOTE_LOG_LIBRARY = new InjectionToken<RemoteLogLibrary>('REMOTE_LOG_LIBRARY', {
  providedIn: 'root',
  factory: () => deferredRemoteLogLibrary(() => import('@datadog/browser-logs').then((m) => m.datadogLogs)),
});
