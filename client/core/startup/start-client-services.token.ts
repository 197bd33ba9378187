import { InjectionToken, Injector, inject } from '@angular/core';
import { Router } from '@angular/router';

import { CloseAppService } from '../window/close-app.service';
import { FullscreenService } from '../window/fullscreen.service';
import { NetworkStatusService } from '../device/network-status.service';
import { UserStore } from '../user/user.store';
import { firstPageDrawn } from './after-first-page-preloading';
import { markStartNavigations, markStartup } from './startup-marks';

/**
 * The long-running services created before the first page, in this order: creating one starts its
 * work. They answer the window's close request, apply the full-screen choice and give the page
 * header its network state; the others follow the first page (later-client-services.ts).
 */
export const CLIENT_SERVICES = [NetworkStatusService, CloseAppService, FullscreenService] as const;

/** How often the later services' chunk is asked for before the start counts as failed. */
export const LATER_CHUNK_TRIES = 3;

/**
 * A main-frame navigation, even one the host refuses, cancels the page's loads in flight: the
 * chunk asked for just then fails although nothing is wrong with it, so it is asked for again.
 */
export async function loadWithRetries<T>(load: () => Promise<T>, tries = LATER_CHUNK_TRIES): Promise<T> {
  for (let attempt = 1; ; attempt++) {
    try {
      return await load();
    } catch (error) {
      if (attempt >= tries) {
        throw error;
      }
      await new Promise((resolve) => setTimeout(resolve, 200 * attempt));
    }
  }
}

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
      markStartup('early-services');
      const router = injector.get(Router);
      started = firstPageDrawn(router)
        .then(() => loadWithRetries(() => import('./later-client-services')))
        .then(({ LATER_CLIENT_SERVICES }) => {
          for (const service of LATER_CLIENT_SERVICES) {
            injector.get<unknown>(service);
          }
          markStartup('later-services');
        });
      markStartNavigations(router);
      // Without a logged-in user the frame's navigation rule goes to the login by itself; a first
      // navigation to the address would only load and run the home page's chunk meanwhile.
      if (injector.get(UserStore).currentUser()) router.initialNavigation();
      else router.setUpLocationChangeListener();
      return started;
    };
  },
});
