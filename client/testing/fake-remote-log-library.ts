import type { LogsInitConfiguration } from '@datadog/browser-logs';

import { RemoteLogLibrary } from '../core/logging/remote-log-library';
import { RemoteLogConfiguration } from '../core/platform/app-environment';

export interface Sent {
  message: string;
  context?: Record<string, unknown>;
  status?: string;
  error?: Error;
}

/** Records what the remote logger asks of the library. */
export class FakeRemoteLogLibrary implements RemoteLogLibrary {
  readonly calls: string[] = [];
  readonly sent: Sent[] = [];
  readonly globalContext: Record<string, unknown> = {};
  configuration?: LogsInitConfiguration;
  failOnLog = false;

  init(configuration: LogsInitConfiguration): void {
    this.configuration = configuration;
    this.calls.push('init');
  }
  setTrackingConsent(consent: string): void {
    this.calls.push(`consent ${consent}`);
  }
  setGlobalContextProperty(key: string, value: unknown): void {
    this.globalContext[key] = value;
    this.calls.push(`context ${key}`);
  }
  removeGlobalContextProperty(key: string): void {
    delete this.globalContext[key];
    this.calls.push(`remove ${key}`);
  }
  readonly logger = {
    setHandler: (handler: string) => this.calls.push(`handler ${handler}`),
    log: (message: string, context?: object, status?: string, error?: Error) => {
      if (this.failOnLog) {
        throw new Error('library broken');
      }
      this.calls.push(`log ${message}`);
      this.sent.push({ message, context: context as Record<string, unknown>, status, error });
    },
  };
}

/** A configuration the remote logger accepts; it reaches no intake, the library is faked. */
export const usableRemoteLogConfiguration: RemoteLogConfiguration = {
  clientToken: `pub${'0123456789abcdef'.repeat(2)}`,
  site: 'datadoghq.eu',
  service: 'tamorlink-monitoring',
};
