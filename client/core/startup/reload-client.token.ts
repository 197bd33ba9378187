import { InjectionToken } from '@angular/core';

/** Starts the whole client again from the start page; the host and its window stay. */
export const RELOAD_CLIENT = new InjectionToken<() => void>('RELOAD_CLIENT', {
  providedIn: 'root',
  factory: () => () => globalThis.location.reload(),
});
