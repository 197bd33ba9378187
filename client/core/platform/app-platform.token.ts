import { InjectionToken } from '@angular/core';

import { isDesktopHost } from '../host-bridge';

/** The kinds of host the client is written for; this program only ever runs on `desktop`. */
export type AppPlatform = 'desktop' | 'android' | 'ios' | 'web';

export function appPlatformFactory(): AppPlatform {
  return isDesktopHost() ? 'desktop' : 'web';
}

export const appPlatformToken = new InjectionToken<AppPlatform>('appPlatformToken', {
  providedIn: 'root',
  factory: appPlatformFactory,
});
