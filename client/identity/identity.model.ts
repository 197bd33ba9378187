import type { PageTitle } from './predefined-pages';

export type IdentityPageType = 'folder' | 'dailyla' | 'routeknowledge' | 'knowledge' | 'web';

/** A title as the server sends it. */
export type ServerTitle = string | PageTitle;

export interface IdentityPageConfig {
  /** Almanac path of "folder" and "dailyla" pages; may hold {userid}, {usergroup}, {userlang}. */
  readonly path?: string;
  /** Address of a "web" page. */
  readonly url?: ServerTitle;
  readonly openWithSystemBrowser?: boolean;
  readonly [member: string]: unknown;
}

export interface IdentityPage {
  readonly id?: string | number;
  /** Other values than the known ones are skipped. */
  readonly type: IdentityPageType | string;
  readonly title?: ServerTitle;
  readonly config?: IdentityPageConfig;
}

export interface AutoSyncOptions {
  readonly onAppStart?: boolean;
  /** Seconds between runs; 0 or absent: none. */
  readonly interval?: number;
  /** Minutes. */
  readonly lowBatteryInterval?: number;
  /** Battery percent, 1 to 100. */
  readonly lowBatteryThreshold?: number;
}

export interface IdentityOptions {
  readonly autoSync?: AutoSyncOptions;
  readonly enableWorkFolders?: boolean;
  readonly enableDigitalOrder?: boolean;
  readonly enableGpsTracking?: boolean;
  readonly enableDriveAdvisory?: boolean;
  readonly enableForms?: boolean;
  readonly enableImports?: boolean;
  readonly disableReadConfirmations?: boolean;
  readonly preventDisplayStandby?: boolean;
  readonly multiUserSupportAvailable?: boolean;
  readonly multiUserSupportEnabled?: boolean;
  readonly importantDocumentsPath?: string;
  readonly newsFilename?: string;
  readonly logoFilename?: string;
  readonly daysUntilUserIsConsideredInactive?: number;
  readonly [member: string]: unknown;
}

/** What the pre-synchronisation brings as `identity`; stored as received. */
export interface RemoteIdentity {
  readonly pages?: readonly IdentityPage[];
  readonly options?: IdentityOptions;
  readonly [member: string]: unknown;
}

export type RemoteIdentityStatus = 'loading' | 'reloading' | 'resolved' | 'error' | 'local';

/** A folder page with its resolved path. */
export interface FolderIdentityPage extends IdentityPage {
  /** The resolved path without slashes at either end; absent when that is empty. */
  readonly normalizedPath?: string;
}

export type AssignedGroup = 'me' | 'group' | 'everyone';

export interface AssignedAlmanacIdentity {
  readonly group: AssignedGroup;
  readonly title: PageTitle | undefined;
}
