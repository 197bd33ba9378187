import { Injectable, Signal } from '@angular/core';

import { createPlatformVariant } from './create-platform-variant';
import { DesktopAppInfosService } from './desktop-app-infos.service';

/** The host application's name, identifier and version as the client sees them. */
export interface AppInfos {
  readonly name: string;
  readonly id: string;
  readonly version: string;
  /** The client's build number, only when the host runs the client's own version. */
  readonly build?: string;
}

@Injectable({
  providedIn: 'root',
  useFactory: createPlatformVariant<AppInfosService>({ desktop: () => new DesktopAppInfosService() }),
})
export abstract class AppInfosService {
  /** Loaded once when the service is created; empty until then or when loading failed. */
  abstract readonly appInfo: Signal<AppInfos | undefined>;

  abstract getAppInfos(): Promise<AppInfos>;
}
