import { Injectable, Injector, inject } from '@angular/core';

import { CleanUpFilesService } from '../../core/clean-up/clean-up-files.service';
import { DocumentOwnershipTrackerService } from '../../documents/ownership/document-ownership-tracker.service';

/**
 * Deletes everything the client keeps: the ownership database, every entry of the application
 * data folder, every key of the key-value store, in this order. A failing step stops the wipe;
 * what was deleted stays deleted.
 */
@Injectable({ providedIn: 'root' })
export class DeviceWipeService {
  private readonly injector = inject(Injector);
  private readonly cleanUp = inject(CleanUpFilesService);

  async wipeLocalData(): Promise<void> {
    // Taken only now: the tracker opens its database when it is created, and the stolen-device
    // check that holds this service lives from the first moment of the client.
    await this.injector.get(DocumentOwnershipTrackerService).clearDocumentOwnership();
    await this.cleanUp.deleteAllFiles();
    await this.cleanUp.removeAllStorageKeys();
  }
}
