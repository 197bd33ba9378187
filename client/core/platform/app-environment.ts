import { InjectionToken } from '@angular/core';

export interface RemoteLogConfiguration {
  readonly clientToken: string;
  readonly site: string;
  readonly service: string;
}

/** Build-time constants of the client. */
export interface AppEnvironment {
  readonly version: string;
  readonly buildNumber: number;
  readonly production: boolean;
  /** Base address of the support server; a deployment setting. */
  readonly supportServerUrl: string;
  /** Client token of the support-mode socket channel; a deployment setting. */
  readonly supportClientToken: string;
  /**
   * Address template of the maps' base tiles, with the placeholders {s} (subdomain), {z}, {x} and
   * {y}; a deployment setting. The repository's value is the local tile service of testing/.
   */
  readonly mapTileUrl: string;
  /** Remote-log intake; without a usable token and site the remote logger does nothing at all. */
  readonly datadog?: RemoteLogConfiguration;
}

// Deployment settings stay empty in the repository: a release build fills them in.
export const environment: AppEnvironment = {
  version: '1.1.2',
  buildNumber: 63,
  production: true,
  supportServerUrl: 'https://support.invalid',
  supportClientToken: '',
  mapTileUrl: 'https://tile-{s}.tamorlink.test:8443/{z}/{x}/{y}.png',
  datadog: { clientToken: '', site: '', service: 'tamorlink-monitoring' },
};

export const appEnvironment = new InjectionToken<AppEnvironment>('appEnvironment', {
  providedIn: 'root',
  factory: () => environment,
});
