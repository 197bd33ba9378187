import { Injectable, InjectionToken, Injector, inject } from '@angular/core';

import { CleanUpFilesService } from '../../core/clean-up/clean-up-files.service';
import { StorageWriteBlock } from '../../core/storage/storage-write-block';
import { DocumentOwnershipTrackerService } from '../../documents/ownership/document-ownership-tracker.service';
import { GeolocationService } from '../../geolocation/geolocation.service';
import { RideStore } from '../../geolocation/ride.store';
import { SynchronizationService } from '../synchronization.service';

/**
 * How long a wipe waits for a cancelled run to end: a run ends at its next check point, at the
 * latest once its running transfers have stalled (60 s). The wipe then goes on; nothing of the
 * run can be stored any more by then.
 */
export const RUN_END_TIMEOUT_MS = new InjectionToken<number>('RUN_END_TIMEOUT_MS', { providedIn: 'root', factory: () => 120_000 });

export interface WipeOptions {
  /** Called from a step of the run itself (its stolen-device check, its pre-synchronisation): not waited for. */
  readonly withinRun?: boolean;
  /** Key-value keys still written after the wipe (the registration a depersonalisation keeps). */
  readonly keep?: readonly string[];
}

/**
 * Deletes everything the client keeps. From its start until the reload nothing of this page is
 * stored; it ends a running synchronisation (waiting for it, bounded), the recording ride and
 * the position stream, then deletes the ownership database, every entry of the application data
 * folder and every key of the key-value store, in this order. A failing step stops the wipe;
 * what was deleted stays deleted.
 */
@Injectable({ providedIn: 'root' })
export class DeviceWipeService {
  private readonly injector = inject(Injector);
  private readonly cleanUp = inject(CleanUpFilesService);
  private readonly writeBlock = inject(StorageWriteBlock);
  private readonly runEndTimeout = inject(RUN_END_TIMEOUT_MS);

  async wipeLocalData({ withinRun = false, keep = [] }: WipeOptions = {}): Promise<void> {
    this.writeBlock.block(keep);
    // Taken only now: the stolen-device check that holds this service lives from the first
    // moment of the client, and these would be created with it.
    this.injector.get(RideStore).haltRecording();
    const positions = this.injector.get(GeolocationService).haltUntilReload();
    if (!withinRun) await this.injector.get(SynchronizationService).cancelForWipe(this.runEndTimeout);
    await positions;
    await this.injector.get(DocumentOwnershipTrackerService).clearDocumentOwnership();
    await this.cleanUp.deleteAllFiles();
    await this.cleanUp.removeAllStorageKeys();
  }
}
