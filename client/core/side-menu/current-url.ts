import { Signal, inject } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { NavigationEnd, Router } from '@angular/router';
import { filter, map } from 'rxjs';

/** The router's current address, updated after each completed navigation. */
export function injectCurrentUrl(): Signal<string> {
  const router = inject(Router);
  return toSignal(
    router.events.pipe(
      filter((event): event is NavigationEnd => event instanceof NavigationEnd),
      map((event) => event.urlAfterRedirects),
    ),
    { initialValue: router.url },
  );
}

function pathSegments(address: string): string[] {
  const path = address.split(/[?#]/, 1)[0];
  return path.split('/').filter((segment) => segment !== '');
}

/**
 * True while `current` is `base` or lies below it, compared by whole path segments:
 * "/settings/help" lies below "/settings", "/settings-x" does not.
 */
export function isAtOrBelow(current: string, base: string): boolean {
  const wanted = pathSegments(base);
  if (wanted.length === 0) return false;
  const actual = pathSegments(current);
  return wanted.length <= actual.length && wanted.every((segment, i) => segment === actual[i]);
}
