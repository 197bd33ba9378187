import { ConfigurationStore } from '../../core/configuration/configuration.store';
import { DiagnosticError } from '../../core/diagnostics/diagnostic-error';
import { SynchronizationCancelledError } from '../sync-errors';
import { SyncTask } from '../sync-task';

const CATEGORY = 'Configuration synchronization';

/** Brings the client configuration in step; the store reports its own failures. */
export class ConfigurationSyncTask extends SyncTask {
  protected override className = 'ConfigurationSyncTask';

  static readonly taskName = 'ConfigurationSyncTask';

  getTaskName(): string {
    return ConfigurationSyncTask.taskName;
  }

  async executeSyncTask(): Promise<void> {
    try {
      await this.injector.get(ConfigurationStore).syncConfiguration();
      this.logger.info(this.className, 'Client configuration synchronization completed successfully.');
    } catch (error) {
      if (error instanceof SynchronizationCancelledError) throw error;
      this.addSyncError(
        CATEGORY,
        `Client configuration synchronization failed: ${String(error)}`,
        new DiagnosticError('Client configuration synchronization failed.', { operation: 'sync_configuration', phase: 'sync' }, error),
      );
    }
  }
}
