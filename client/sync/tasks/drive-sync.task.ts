import { DiagnosticError } from '../../core/diagnostics/diagnostic-error';
import { DriveStore } from '../../drive/drive.store';
import { RideStore, RidesNotLoadedError } from '../../geolocation/ride.store';
import { SynchronizationCancelledError } from '../sync-errors';
import { SyncTask } from '../sync-task';

const RIDE_CATEGORY = 'RideUploadError';

/** The locomotive types and stations of drive mode, then the finished rides. */
export class DriveSyncTask extends SyncTask {
  protected override className = 'DriveSyncTask';

  static readonly taskName = 'DriveSyncTask';

  getTaskName(): string {
    return DriveSyncTask.taskName;
  }

  async executeSyncTask(): Promise<void> {
    // Rides refer to the reference data: without it they wait for the next run.
    if (!(await this.syncReferenceData())) return;
    await this.syncRides();
  }

  private async syncReferenceData(): Promise<boolean> {
    const drive = this.injector.get(DriveStore);
    try {
      await drive.syncLocoTypes();
      await drive.syncStations();
      this.logger.info(this.className, 'Loco type and stations synchronization completed successfully.');
      return true;
    } catch (error) {
      if (error instanceof SynchronizationCancelledError) throw error;
      this.addSyncError(
        'Drive synchronization',
        `Drive synchronization failed: ${String(error)}`,
        new DiagnosticError('Loco type and stations synchronization failed.', { operation: 'sync_ride_reference_data', phase: 'sync' }, error),
      );
      return false;
    }
  }

  private async syncRides(): Promise<void> {
    const heading = this.translateSyncError('rideUpload');
    let failures: readonly DiagnosticError[];
    try {
      failures = await this.injector.get(RideStore).syncRides(this.diagnosticContext());
    } catch (error) {
      if (error instanceof SynchronizationCancelledError) throw error;
      this.addSyncError(
        RIDE_CATEGORY,
        this.translateSyncError(error instanceof RidesNotLoadedError ? 'ridesNotLoaded' : 'rideSyncFailed'),
        new DiagnosticError('Ride synchronization failed.', { operation: 'upload_ride', phase: 'sync' }, error),
        heading,
      );
      return;
    }
    if (failures.length === 0) {
      this.logger.info(this.className, 'Finished rides synchronization completed successfully.');
      return;
    }
    for (const failure of failures) {
      const key = failure.diagnostic.phase === 'persist_ride' ? 'rideUploadProgressSaveFailed' : 'rideUploadFailed';
      this.addSyncError(RIDE_CATEGORY, this.translateSyncError(key, failure.diagnostic.rideUid), failure, heading);
    }
  }
}
