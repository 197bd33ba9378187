import { Injectable, computed, inject } from '@angular/core';
import { firstValueFrom } from 'rxjs';

import { LoggerService } from '../../core/logging/logger.service';
import { SyncHttpService } from '../../core/sync-http/sync-http.service';
import { syncServerUrl } from '../../core/sync-http/sync-server-url';
import { UserStore } from '../../core/user/user.store';
import { DossierStore } from '../../documents/dossiers/dossier.store';
import { FavoritesStore } from '../../documents/favorites/favorites.store';
import { readEnvelope } from '../../sync/sync-envelope';
import { DeviceWipeService, WipeStoppedError, type WipeStep } from '../../sync/stolen/device-wipe.service';
import { RESTART_AT_ROOT } from '../../sync/stolen/restart-at-root.token';

const CONTEXT = 'CleanUpDataService';

/**
 * A wipe that stopped; `messageKey` is the text the user is shown. `reloads`: the wipe had begun
 * and closed the storage, so the client is loaded anew, where the wipe can be tried again.
 */
export class WipeFailedError extends Error {
  constructor(
    readonly messageKey: string,
    readonly reloads: boolean,
    options?: ErrorOptions,
  ) {
    super(messageKey, options);
    this.name = 'WipeFailedError';
  }
}

/** What is still on the device after a wipe that stopped at a step, in the user's words. */
const LEFT_AFTER: Record<WipeStep, string> = {
  ownership: 'settingsPage.cleanupSystem.localCleanupStoppedAtOwnership',
  files: 'settingsPage.cleanupSystem.localCleanupStoppedAtFiles',
  keys: 'settingsPage.cleanupSystem.localCleanupStoppedAtKeys',
};

/** What the clean-up page counts and removes: personal favourites, work folders, everything. */
@Injectable({ providedIn: 'root' })
export class CleanUpDataService {
  private readonly favorites = inject(FavoritesStore);
  private readonly dossiers = inject(DossierStore);
  private readonly users = inject(UserStore);
  private readonly http = inject(SyncHttpService);
  private readonly deviceWipe = inject(DeviceWipeService);
  private readonly restartAtRoot = inject(RESTART_AT_ROOT);
  private readonly logger = inject(LoggerService);

  readonly favoritesCount = computed(() => this.favorites.favorites()?.length ?? 0);
  readonly dossiersCount = computed(() => this.dossiers.dossiers().length);
  readonly bookmarksCount = computed(() => this.dossiers.dossiers().reduce((sum, dossier) => sum + dossier.dossierItems.length, 0));

  /** Fails without a current user. */
  removeAllFavorites(): Promise<void> {
    return this.favorites.removeAllFavorites();
  }

  removeAllDossiers(): Promise<void> {
    return this.dossiers.removeAllDossiers();
  }

  /** True only when the sync server confirmed; never fails. */
  async dePersonalizeDevice(): Promise<boolean> {
    const device = this.users.currentUser()?.syncDevice;
    if (!device?.syncSecret) return false;
    try {
      const url = syncServerUrl(device.serverUrl ?? '', 'syncregisterng', 'dePersonalizeDevice');
      const envelope = readEnvelope(await firstValueFrom(this.http.doPostRequest<unknown>(url, { syncSecret: device.syncSecret })));
      return envelope.success && envelope.data === 'ok';
    } catch (error) {
      this.logger.error(CONTEXT, 'dePersonalizeDevice failed', error);
      return false;
    }
  }

  /**
   * Asks the server first and deletes nothing without its consent; then wipes the device (which
   * ends a running synchronisation first) and starts the client afresh at its root. A failed
   * step stops the wipe (the wipe logs it); what was deleted stays deleted, and the error says
   * what is left.
   */
  async wipeDevice(): Promise<void> {
    if (!(await this.dePersonalizeDevice())) throw new WipeFailedError('settingsPage.cleanupSystem.dePersonalizeDeviceFailed', false);
    try {
      await this.deviceWipe.wipeLocalData();
    } catch (error) {
      throw new WipeFailedError(LEFT_AFTER[error instanceof WipeStoppedError ? error.step : 'ownership'], true, { cause: error });
    }
    this.restartAtRoot();
  }
}
