import { InjectionToken } from '@angular/core';

export interface RemoteLogConfiguration {
  readonly clientToken: string;
  readonly site: string;
  readonly service: string;
  /** Address of an intake that takes the library's batches in place of the vendor's site. */
  readonly intakeUrl?: string;
}

/** Build-time constants of the client. */
export interface AppEnvironment {
  readonly version: string;
  readonly buildNumber: number;
  readonly production: boolean;
  /** Base address of the support server; a deployment setting. */
  readonly supportServerUrl: string;
  /** Client token of the support-mode socket channel (32 hexadecimal digits); a deployment setting. */
  readonly supportClientToken: string;
  /**
   * Address template of the maps' base tiles, with the placeholders {s} (subdomain), {z}, {x} and
   * {y}; a deployment setting. The repository's value is the local tile service of testing/.
   */
  readonly mapTileUrl: string;
  /**
   * Base address of the public favicon service that names the icons of web-site entries; a
   * deployment setting, empty for none (the Makefile's builds point it at the sync fake of testing/).
   */
  readonly faviconServiceUrl: string;
  /**
   * Base address of the railway tile service ("transport" and "transport-dark" styles, {s} for
   * the subdomain) and its API key (32 hexadecimal digits); deployment settings. Without them the
   * address is the local tile service of testing/ and the key is empty (the Makefile's builds give
   * that service's test key).
   */
  readonly railwayMapTileUrl: string;
  readonly railwayMapApiKey: string;
  /** Remote-log intake; without a usable token and site the remote logger does nothing at all. */
  readonly datadog?: RemoteLogConfiguration;
}

/** The deployment settings a build is given (scripts/build-client.sh); each one absent keeps its placeholder. */
export interface BuildSettings {
  readonly supportServerUrl?: string;
  readonly supportClientToken?: string;
  readonly remoteLogClientToken?: string;
  readonly remoteLogSite?: string;
  readonly remoteLogIntakeUrl?: string;
  readonly faviconServiceUrl?: string;
  readonly railwayMapTileUrl?: string;
  readonly railwayMapApiKey?: string;
}

// Replaced by the build with the settings it was given; unit tests and plain builds have none.
declare const TAMORLINK_BUILD_SETTINGS: BuildSettings | undefined;

const settings: BuildSettings =
  typeof TAMORLINK_BUILD_SETTINGS === 'object' && TAMORLINK_BUILD_SETTINGS !== null ? TAMORLINK_BUILD_SETTINGS : {};

/** The environment record with the given deployment settings over the repository's empty placeholders. */
export function environmentWith(given: BuildSettings): AppEnvironment {
  return {
    version: '1.1.2',
    buildNumber: 63,
    production: true,
    supportServerUrl: given.supportServerUrl ?? '',
    supportClientToken: given.supportClientToken ?? '',
    mapTileUrl: 'https://tile-{s}.tamorlink.test:8443/{z}/{x}/{y}.png',
    railwayMapTileUrl: given.railwayMapTileUrl ?? 'https://tile-{s}.tamorlink.test:8443',
    railwayMapApiKey: given.railwayMapApiKey ?? '',
    faviconServiceUrl: given.faviconServiceUrl ?? '',
    datadog: {
      clientToken: given.remoteLogClientToken ?? '',
      site: given.remoteLogSite ?? '',
      service: 'tamorlink-monitoring',
      ...(given.remoteLogIntakeUrl ? { intakeUrl: given.remoteLogIntakeUrl } : {}),
    },
  };
}

export const environment: AppEnvironment = environmentWith(settings);

export const appEnvironment = new InjectionToken<AppEnvironment>('appEnvironment', {
  providedIn: 'root',
  factory: () => environment,
});
