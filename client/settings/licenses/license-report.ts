/** The licences of the packages the client is built from; made when the client is built. */
export interface LicenseReport {
  /** ISO 8601 in UTC with milliseconds. */
  readonly generatedAt: string;
  readonly packageCount: number;
  readonly licenses: readonly LicenseCount[];
  readonly packages: readonly LicensePackage[];
}

export interface LicenseCount {
  readonly license: string;
  readonly count: number;
}

/** Every field is present; a missing value is an empty text. */
export interface LicensePackage {
  /** Name and version joined by "@"; unique in the report. */
  readonly id: string;
  readonly name: string;
  readonly version: string;
  readonly license: string;
  readonly repository: string;
  readonly publisher: string;
  readonly email: string;
  /** The licence file's name within its package; empty exactly when `licenseText` is. */
  readonly licenseFile: string;
  readonly copyright: string;
  readonly licenseText: string;
}
