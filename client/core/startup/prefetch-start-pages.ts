import { EnvironmentProviders, provideAppInitializer } from '@angular/core';
import { Route, Routes } from '@angular/router';
import { firstValueFrom, isObservable } from 'rxjs';

import { routes } from '../app.routes';

/**
 * The login pages, where a start lands when nobody is logged in. Not the home page: the first
 * navigation goes there, and finding it loaded would let it show before the navigation rule
 * moves a start without a logged-in user on to the login.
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
export function prefetchStartPages(table: Routes = routes): void {
  for (const route of table) {
    if (route.path !== undefined && START_PAGE_PATHS.includes(route.path)) prefetchRoute(route).catch(() => {});
  }
}

/** The start pages' chunks load while the start-up steps run. */
export function provideStartPagePrefetch(): EnvironmentProviders {
  return provideAppInitializer(() => prefetchStartPages());
}
