import { DeviceStore } from '../../core/device/device.store';
import { syncServerUrl } from '../../core/sync-http/sync-server-url';
import { DepersonalizeService } from '../stolen/depersonalize.service';
import { type PreSyncResult, parseRemoteIdentity, preSyncResultSchema, registryUpdatesSchema } from '../pre-sync-result';
import { readEnvelope, refusalError } from '../sync-envelope';
import { SyncTask } from '../sync-task';

/**
 * Asks the server what this run has to do: the user's identity, registry data and almanacs, or
 * a depersonalisation, which is carried out before anything is stored. Its failure ends the run.
 */
export class PreSyncTask extends SyncTask {
  static readonly taskName = 'PreSyncTask';

  getTaskName(): string {
    return PreSyncTask.taskName;
  }

  async executeSyncTask(): Promise<void> {
    const devices = this.injector.get(DeviceStore);
    const deviceType = devices.getLink4CompatibleDeviceType();
    const additionalDeviceInformation = JSON.stringify(devices.getLink4CompatibleAdditionalDeviceInformation());
    const reply = await this.doBackendCall(syncServerUrl(this.syncDevice.serverUrl ?? '', 'clientsync', 'preSync'), {
      syncSecret: this.syncDevice.syncSecret,
      version: this.syncDevice.syncVersion,
      deviceType,
      additionalDeviceInformation,
    });
    const envelope = readEnvelope(reply);
    if (!envelope.success) throw refusalError(envelope);
    const result = preSyncResultSchema.safeParse(envelope.result);
    if (!result.success) throw new Error('The pre-synchronization result is missing.');
    if (result.data.depersonalize === 'doit') {
      await this.injector.get(DepersonalizeService).depersonalize();
      throw new Error('Device depersonalized');
    }
    const identity = parseRemoteIdentity(result.data.identity);
    if (!identity) throw new Error('The pre-synchronization result has no identity with pages.');
    const registry = registryUpdatesSchema.safeParse(result.data.registryUpdates);
    const preSyncResult: PreSyncResult = {
      ...result.data,
      identity,
      registryUpdates: registry.success ? registry.data : undefined,
    };
    this.synchronizationUtil.setPreSyncResult(preSyncResult);
    // The later tasks read the identity and the user, so both are in place before this returns.
    const writes = this.synchronizationUtil.writes;
    await this.identityStore.updateRemoteIdentity(identity, writes).catch((error: unknown) =>
      this.logger.error(this.className, 'Could not store the identity of the pre-synchronization.', error),
    );
    if (!registry.success) throw new Error('The pre-synchronization result has no registry updates.');
    const { usergroup, userName, userEmail, userlang } = registry.data;
    await this.userStore
      .updateUser({ syncGroupName: usergroup, name: userName, email: userEmail, lang: userlang }, writes)
      .catch((error: unknown) => this.logger.error(this.className, 'Could not store the user of the pre-synchronization.', error));
  }
}
