import { DeviceStolenCheckStore } from '../stolen/device-stolen-check.store';
import { SyncTask } from '../sync-task';

/** The first step of every run: a device reported stolen wipes itself and the run ends. */
export class CheckStolenTask extends SyncTask {
  static readonly taskName = 'CheckStolenTask';

  getTaskName(): string {
    return CheckStolenTask.taskName;
  }

  async executeSyncTask(): Promise<void> {
    if (await this.injector.get(DeviceStolenCheckStore).checkStolen(this.syncDevice, this.diagnosticContext(), true)) throw new Error('Device is stolen!');
  }
}
