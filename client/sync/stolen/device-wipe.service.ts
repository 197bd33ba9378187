import { Injectable, inject } from '@angular/core';

import { CleanUpFilesService } from '../../core/clean-up/clean-up-files.service';
import { DocumentOwnershipTrackerService } from '../../documents/ownership/document-ownership-tracker.service';

/**
 * Deletes everything the client keeps: the ownership database, every entry of the application
 * data folder, every key of the key-value store, in this order. A failing step stops the wipe;
 * what was deleted stays deleted.
 */
@Injectable({ providedIn: 'root' })
export class DeviceWipeService {
  private readonly ownership = inject(DocumentOwnershipTrackerService);
  private readonly cleanUp = inject(CleanUpFilesService);

  async wipeLocalData(): Promise<void> {
    await this.ownership.clearDocumentOwnership();
    await this.cleanUp.deleteAllFiles();
    await this.cleanUp.removeAllStorageKeys();
  }
}
