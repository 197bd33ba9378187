import { Injectable } from '@angular/core';

import { createPlatformVariant } from './create-platform-variant';
import { DesktopUrlOpenerService } from './desktop-url-opener.service';

/** Opens addresses outside the client, with the system's default handler. */
@Injectable({
  providedIn: 'root',
  useFactory: createPlatformVariant<UrlOpenerService>({ desktop: () => new DesktopUrlOpenerService() }),
})
export abstract class UrlOpenerService {
  abstract openUrl(url: string): Promise<void>;
}
