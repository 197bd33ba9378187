import { DOCUMENT, InjectionToken, inject } from '@angular/core';

/** Sends the client to its root, which loads it anew: the end of every wipe of the device. */
export const RESTART_AT_ROOT = new InjectionToken<() => void>('RESTART_AT_ROOT', {
  providedIn: 'root',
  factory: () => {
    const document = inject(DOCUMENT);
    return () => {
      document.location.href = '/';
    };
  },
});
