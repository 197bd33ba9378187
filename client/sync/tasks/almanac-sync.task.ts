import { SyncTask } from '../sync-task';

// Placeholder until almanac synchronisation lands: it shows its progress text and returns.
export class AlmanacSynchronizationTask extends SyncTask {
  protected override className = 'AlmanacSynchronizationTask';

  static readonly taskName = 'AlmanacSynchronizationTask';

  getTaskName(): string {
    return AlmanacSynchronizationTask.taskName;
  }

  async executeSyncTask(): Promise<void> {
    await this.progress.updateTaskDescription('syncTask.AlmanacSynchronizationTask');
  }
}
