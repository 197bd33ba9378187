import { syncServerUrl } from '../../core/sync-http/sync-server-url';
import { readEnvelope, refusalError } from '../sync-envelope';
import { SyncTask } from '../sync-task';

/** Tells the server that the run has finished; its "ok" sets the user's last synchronisation time. */
export class FinishSynchronizationTask extends SyncTask {
  static readonly taskName = 'FinishSynchronizationTask';

  getTaskName(): string {
    return FinishSynchronizationTask.taskName;
  }

  async executeSyncTask(): Promise<void> {
    if (this.synchronizationUtil.isCanceled) return;
    const reply = await this.doBackendCall(syncServerUrl(this.syncDevice.serverUrl ?? '', 'clientsync', 'finished'), {
      syncSecret: this.syncDevice.syncSecret,
      syncDeviceIdCode: this.deviceIdCode,
    });
    const envelope = readEnvelope(reply);
    if (!envelope.success || envelope.result !== 'ok') throw refusalError(envelope);
    await this.userStore.updateLastSyncTime(new Date(), this.synchronizationUtil.writes);
  }
}
