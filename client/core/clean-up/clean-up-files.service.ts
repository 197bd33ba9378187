import { Injectable } from '@angular/core';

import { createPlatformVariant } from '../platform/create-platform-variant';
import { DesktopCleanUpFilesService } from './desktop-clean-up-files.service';

/** Deletes everything the client keeps on the device, for the wipes of the device. */
@Injectable({
  providedIn: 'root',
  useFactory: createPlatformVariant<CleanUpFilesService>({ desktop: () => new DesktopCleanUpFilesService() }),
})
export abstract class CleanUpFilesService {
  /** Every entry of the application data folder; the folder itself stays. */
  abstract deleteAllFiles(): Promise<void>;

  /** Every key of the key-value store, per-user and device-wide alike, but those in `keep`. */
  abstract removeAllStorageKeys(keep?: readonly string[]): Promise<void>;
}
