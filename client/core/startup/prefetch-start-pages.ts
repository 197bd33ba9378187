import { Location } from '@angular/common';
import { EnvironmentProviders, effect, inject, provideAppInitializer, untracked } from '@angular/core';
import { Route, Routes } from '@angular/router';
import { firstValueFrom, isObservable } from 'rxjs';

import { routes } from '../app.routes';
import { navigationStateOf, navigationTarget } from '../frame/navigation-rule';
import { UserStore } from '../user/user.store';

/**
 * The login pages, where a start lands when nobody is logged in. Not the home page: a start
 * without a logged-in user never goes there.
 */
export const START_PAGE_PATHS: readonly string[] = ['login'];

/** Loads a route's lazy chunks and those of its lazy children, without navigating. */
export async function prefetchRoute(route: Route): Promise<void> {
  const loaded = route.loadChildren ? route.loadChildren() : undefined;
  const children = isObservable(loaded) ? await firstValueFrom(loaded) : await loaded;
  if (route.loadComponent) await route.loadComponent();
  const list: Routes | undefined = Array.isArray(children) ? children : route.children;
  await Promise.all((list ?? []).map(prefetchRoute));
}

/**
 * Starts loading the start pages' chunks; the router then finds them loaded instead of fetching
 * them one import after the other once it navigates. A failed load is left to the router, which
 * tries again when it navigates.
 */
export function prefetchStartPages(table: Routes = routes, paths: readonly string[] = START_PAGE_PATHS): void {
  for (const route of table) {
    if (route.path !== undefined && paths.includes(route.path)) prefetchRoute(route).catch(() => {});
  }
}

/**
 * The top-level route a logged-in user's start at `url` goes to (home for the root, the first
 * synchronisation before there was one); undefined while nobody is logged in.
 */
export function loggedInStartPath(users: Pick<InstanceType<typeof UserStore>, 'currentUser' | 'userProfile'>, url: string): string | undefined {
  const state = navigationStateOf({ loading: false, currentUser: users.currentUser(), userProfile: users.userProfile() });
  if (state !== 'ready' && state !== 'initial-sync') return undefined;
  return navigationTarget(state, url)?.[0];
}

/**
 * The login pages' chunks load while the start-up steps run; for a logged-in user also the chunk
 * of the page the start goes to, as soon as the stored users are read.
 */
export function provideStartPagePrefetch(): EnvironmentProviders {
  return provideAppInitializer(() => {
    prefetchStartPages();
    const users = inject(UserStore);
    const location = inject(Location);
    const watch = effect(() => {
      if (!users.initialized()) return;
      untracked(() => {
        watch.destroy();
        const path = loggedInStartPath(users, location.path());
        if (path !== undefined) prefetchStartPages(routes, [path]);
      });
    });
  });
}
