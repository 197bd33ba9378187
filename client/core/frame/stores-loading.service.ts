import { Injectable, Signal, computed, inject } from '@angular/core';

import { IdentityStore } from '../../identity/identity.store';
import { ConfigurationStore } from '../configuration/configuration.store';
import { DeviceStore } from '../device/device.store';
import { ConfirmationsStore } from '../../documents/confirmations/confirmations.store';
import { DossierStore } from '../../documents/dossiers/dossier.store';
import { FavoritesStore } from '../../documents/favorites/favorites.store';
import { DriveStore } from '../../drive/drive.store';
import { UserStore } from '../user/user.store';

/**
 * Whether the stores the pages depend on are still in their first load. Obtaining them here is
 * what creates them, so the frame's first render starts their loads. No store clears its flag
 * again: once false, `loading` stays false.
 */
@Injectable({ providedIn: 'root' })
export class StoresLoadingService {
  private readonly stores: readonly { readonly initialized: Signal<boolean> }[] = [
    inject(UserStore),
    inject(DeviceStore),
    inject(DossierStore),
    inject(FavoritesStore),
    inject(ConfigurationStore),
    inject(ConfirmationsStore),
    inject(DriveStore),
    inject(IdentityStore),
  ];

  readonly loading: Signal<boolean> = computed(() => this.stores.some((store) => !store.initialized()));
}
