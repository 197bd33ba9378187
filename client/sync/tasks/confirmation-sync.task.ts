import { DiagnosticError } from '../../core/diagnostics/diagnostic-error';
import { ConfirmationsStore } from '../../documents/confirmations/confirmations.store';
import { SynchronizationCancelledError } from '../sync-errors';
import { SyncTask } from '../sync-task';

const CATEGORY = 'ConfirmationSyncTask';

/** Uploads the read confirmations and takes the server's open requests; the store reports its own failures. */
export class ConfirmationSyncTask extends SyncTask {
  protected override className = 'ConfirmationSyncTask';

  static readonly taskName = 'ConfirmationSyncTask';

  getTaskName(): string {
    return ConfirmationSyncTask.taskName;
  }

  async executeSyncTask(): Promise<void> {
    try {
      await this.injector.get(ConfirmationsStore).syncConfirmations();
      this.logger.info(this.className, 'Confirmation synchronization completed successfully.');
    } catch (error) {
      if (error instanceof SynchronizationCancelledError) throw error;
      this.addSyncError(
        CATEGORY,
        `Confirmation synchronization failed: ${String(error)}`,
        new DiagnosticError('Confirmation synchronization failed.', { operation: 'sync_confirmations', phase: 'sync' }, error),
      );
    }
  }
}
