/** The user's copy of the device registration. */
export interface SyncDevice {
  readonly customerId?: string | number;
  readonly syncSecret?: string;
  readonly serverUrl?: string;
  readonly registrationPassword?: string;
  /** The server's device id, as it sent it; only ever copied. */
  readonly id?: unknown;
  readonly migratedToLink5Device?: boolean;
  readonly userId?: string | number;
  readonly isBeta?: boolean;
  readonly syncVersion?: string;
  /** Set when a synchronisation has finished; absent before the first one. */
  readonly lastSyncTime?: Date;
}

export interface User {
  readonly id: string | number;
  readonly name?: string;
  readonly email?: string;
  readonly syncGroupName?: string;
  readonly lang?: string;
  readonly customerId?: string | number;
  readonly customerProfiles?: readonly { readonly customerId: string | number }[];
  /** ISO 8601 text in UTC, as the login writes it. */
  readonly lastLoginAt?: string;
  /** Set by the clean-up of inactive users once it has begun deleting this user. */
  readonly dataCleanupPending?: boolean;
  readonly syncDevice?: SyncDevice;
}

export interface CustomerProfile {
  readonly customerId: string | number;
  readonly name?: string;
}
