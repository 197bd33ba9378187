import { InjectionToken, Injector, inject } from '@angular/core';
import { Router } from '@angular/router';

import { CloseAppService } from '../window/close-app.service';
import { FullscreenService } from '../window/fullscreen.service';
import { NetworkStatusService } from '../device/network-status.service';
import { firstPageDrawn } from './after-first-page-preloading';

/**
 * The long-running services created before the first page, in this order: creating one starts its
 * work. They answer the window's close request, apply the full-screen choice and give the page
 * header its network state; the others follow the first page (later-client-services.ts).
 */
export const CLIENT_SERVICES = [NetworkStatusService, CloseAppService, FullscreenService] as const;

/**
 * Creates the long-running services once each and starts routing; the later ones follow its first
 * page. An early one that fails throws before routing; the promise fails when a later one does.
 */
export const START_CLIENT_SERVICES = new InjectionToken<() => Promise<void>>('START_CLIENT_SERVICES', {
  providedIn: 'root',
  factory: () => {
    const injector = inject(Injector);
    let started: Promise<void> | undefined;
    return () => {
      if (started) {
        return started;
      }
      started = Promise.resolve();
      for (const service of CLIENT_SERVICES) {
        injector.get<unknown>(service);
      }
      const router = injector.get(Router);
      started = firstPageDrawn(router)
        .then(() => import('./later-client-services'))
        .then(({ LATER_CLIENT_SERVICES }) => {
          for (const service of LATER_CLIENT_SERVICES) {
            injector.get<unknown>(service);
          }
        });
      router.initialNavigation();
      return started;
    };
  },
});
