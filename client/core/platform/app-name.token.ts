import { InjectionToken } from '@angular/core';

/** The application name the device registration sends to the sync server. */
export const appName = new InjectionToken<string>('appName', {
  providedIn: 'root',
  factory: () => 'link5',
});
