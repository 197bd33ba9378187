import { Injectable, inject } from '@angular/core';
import { firstValueFrom } from 'rxjs';
import * as z from 'zod/mini';

import { DeviceStore } from '../core/device/device.store';
import { LoggerService } from '../core/logging/logger.service';
import { waitUntil } from '../core/store/wait-until';
import { SyncHttpService } from '../core/sync-http/sync-http.service';
import type { SyncReply } from '../core/sync-http/sync-reply';
import { syncServerUrl } from '../core/sync-http/sync-server-url';
import { UserStore } from '../core/user/user.store';
import { requirePlainHostName } from './server-host';

const CONTEXT = 'SyncDeviceMigration';

/** The credential valid from now on: anything else would leave every user without one. */
const newSecret = z.string().check(z.minLength(1));

/** Upgrades, once, a registration an earlier client generation made; never stops the start. */
@Injectable({ providedIn: 'root' })
export class SyncDeviceMigration {
  private readonly device = inject(DeviceStore);
  private readonly users = inject(UserStore);
  private readonly http = inject(SyncHttpService);
  private readonly logger = inject(LoggerService);

  async migrateSyncDevices(): Promise<void> {
    try {
      // Looked at often: the start waits for this step, and both stores are usually ready within milliseconds.
      await waitUntil(() => this.users.initialized() && this.device.initialized(), 1000, 5);
      // New secrets written over users that could not be read would lose them.
      if (this.users.currentUser() === undefined) throw new Error('The stored users could not be read');
      const registration = this.device.preRegisteredSyncDevice();
      const syncSecret = registration?.syncSecret;
      const deviceIdCode = this.device.deviceIdCode();
      if (!registration || !syncSecret || !deviceIdCode) {
        this.logger.error(CONTEXT, 'Missing personalization. Skipping migration!');
        return;
      }
      if (registration.migratedToLink5Device === true) {
        this.logger.debug(CONTEXT, 'Device already migrated. Skipping migration!');
        return;
      }
      const url = syncServerUrl(requirePlainHostName(registration.serverUrl), 'tamorlinkclient', 'migrateInconsistentDevice');
      this.logger.debug(CONTEXT, `URL: ${url}`);
      const reply = await firstValueFrom(
        this.http.doPostRequest<SyncReply>(url, { syncSecret, syncDeviceIdCode: deviceIdCode }),
      );
      const secret = newSecret.safeParse(reply.result);
      if (reply.success !== true || !secret.success) {
        this.logger.error(CONTEXT, 'Migration failed', reply.backendError);
        return;
      }
      this.logger.debug(CONTEXT, 'Migrating sync devices...');
      let migrated = { ...registration, migratedToLink5Device: true };
      if (secret.data !== syncSecret) {
        this.logger.debug(CONTEXT, 'Updating sync secret for all users');
        migrated = { ...migrated, syncSecret: secret.data };
        await this.users.updateKnownUsersSyncSecrets(secret.data);
      }
      await this.device.setPreRegisteredDevice({ ...migrated });
    } catch (error) {
      this.logger.error(CONTEXT, 'An error occurred while migration', error);
    }
  }
}
