import { Injectable, inject } from '@angular/core';
import { firstValueFrom } from 'rxjs';

import { DeviceStore } from '../../core/device/device.store';
import { LoggerService } from '../../core/logging/logger.service';
import { waitUntil } from '../../core/store/wait-until';
import { SyncHttpService } from '../../core/sync-http/sync-http.service';
import { syncServerUrl } from '../../core/sync-http/sync-server-url';
import type { SyncDevice } from '../../core/user/user';
import { readEnvelope } from '../sync-envelope';
import { DeviceWipeService } from './device-wipe.service';
import { RESTART_AT_ROOT } from './restart-at-root.token';

const CONTEXT = 'DepersonalizeService';

/**
 * Removes every user and their data but keeps the device's registration at its sync server, so
 * the reloaded client offers the login. The server's notice comes after the local wipe; its
 * failure is only logged.
 */
@Injectable({ providedIn: 'root' })
export class DepersonalizeService {
  private readonly devices = inject(DeviceStore);
  private readonly wipe = inject(DeviceWipeService);
  private readonly http = inject(SyncHttpService);
  private readonly logger = inject(LoggerService);
  private readonly restartAtRoot = inject(RESTART_AT_ROOT);

  /**
   * Fails as the wipe fails, once tried twice; the client goes to its root all the same, and its
   * start finishes the wipe and sends the notice.
   */
  async depersonalize(): Promise<void> {
    const registration = this.devices.preRegisteredSyncDevice();
    try {
      // Ordered by the pre-synchronisation of a run: that run ends with it. The registration stays in place.
      await this.wipe.wipeForGood('depersonalize', { withinRun: true });
    } catch (error) {
      this.restartAtRoot();
      throw error;
    }
    await this.notifyServer(registration);
    this.restartAtRoot();
  }

  /** The notice of a depersonalisation whose wipe a start has finished: the registration is read first. */
  async notifyServerAtStart(): Promise<void> {
    await waitUntil(() => this.devices.initialized(), 5_000).catch(() => undefined);
    await this.notifyServer(this.devices.preRegisteredSyncDevice());
  }

  private async notifyServer(registration: SyncDevice | undefined): Promise<void> {
    if (!registration) {
      this.logger.error(CONTEXT, 'No server registration found, cannot restore it or notify the server.');
      return;
    }
    try {
      const url = syncServerUrl(registration.serverUrl ?? '', 'syncregisterng', 'dePersonalizeDevice');
      const reply = await firstValueFrom(this.http.doPostRequest<unknown>(url, { syncSecret: registration.syncSecret }));
      const envelope = readEnvelope(reply);
      if (!envelope.success || envelope.data !== 'ok') this.logger.error(CONTEXT, 'Server rejected dePersonalizeDevice.', reply);
    } catch (error) {
      this.logger.error(CONTEXT, 'dePersonalizeDevice request failed.', error);
    }
  }
}
