import { InjectionToken, Injector, inject } from '@angular/core';
import { Router } from '@angular/router';

import { AutoSyncService } from '../../sync/auto/auto-sync.service';
import { ChangePasswordModalService } from '../../identity/change-password/change-password-modal.service';
import { CloseAppService } from '../window/close-app.service';
import { DeviceStolenCheckStore } from '../../sync/stolen/device-stolen-check.store';
import { DriveAdvisoryStore } from '../../drive/advisory/drive-advisory.store';
import { FullscreenService } from '../window/fullscreen.service';
import { KeepAwakeService } from '../window/keep-awake.service';
import { NetworkStatusService } from '../device/network-status.service';
import { RideStore } from '../../geolocation/ride.store';

/**
 * The long-running services, in the order they are created. Creating one starts its work, so
 * the order is the order in which the client comes to life.
 */
export const CLIENT_SERVICES = [
  NetworkStatusService,
  RideStore,
  KeepAwakeService,
  CloseAppService,
  AutoSyncService,
  DriveAdvisoryStore,
  ChangePasswordModalService,
  DeviceStolenCheckStore,
  FullscreenService,
] as const;

/** Creates the long-running services once each and then starts routing. */
export const START_CLIENT_SERVICES = new InjectionToken<() => void>('START_CLIENT_SERVICES', {
  providedIn: 'root',
  factory: () => {
    const injector = inject(Injector);
    let started = false;
    return () => {
      if (started) {
        return;
      }
      started = true;
      for (const service of CLIENT_SERVICES) {
        injector.get<unknown>(service);
      }
      injector.get(Router).initialNavigation();
    };
  },
});
