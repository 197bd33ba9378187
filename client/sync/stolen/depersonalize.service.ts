import { Injectable, inject } from '@angular/core';
import { firstValueFrom } from 'rxjs';

import { DeviceStore } from '../../core/device/device.store';
import { LoggerService } from '../../core/logging/logger.service';
import { GlobalStorageKeys } from '../../core/storage/storage-keys';
import { SyncHttpService } from '../../core/sync-http/sync-http.service';
import { syncServerUrl } from '../../core/sync-http/sync-server-url';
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

  async depersonalize(): Promise<void> {
    const registration = this.devices.preRegisteredSyncDevice();
    // Ordered by the pre-synchronisation of a run: that run ends with it.
    await this.wipe.wipeLocalData({ withinRun: true, keep: [GlobalStorageKeys.preRegisteredSyncDevice] });
    if (registration) {
      await this.devices.setPreRegisteredDevice(registration);
      try {
        const url = syncServerUrl(registration.serverUrl ?? '', 'syncregisterng', 'dePersonalizeDevice');
        const reply = await firstValueFrom(this.http.doPostRequest<unknown>(url, { syncSecret: registration.syncSecret }));
        const envelope = readEnvelope(reply);
        if (!envelope.success || envelope.data !== 'ok') this.logger.error(CONTEXT, 'Server rejected dePersonalizeDevice.', reply);
      } catch (error) {
        this.logger.error(CONTEXT, 'dePersonalizeDevice request failed.', error);
      }
    } else {
      this.logger.error(CONTEXT, 'No server registration found, cannot restore it or notify the server.');
    }
    this.restartAtRoot();
  }
}
