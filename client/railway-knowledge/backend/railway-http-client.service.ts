import { Injectable, inject } from '@angular/core';
import type { Observable } from 'rxjs';

import { LoggerService } from '../../core/logging/logger.service';
import { createPlatformVariant } from '../../core/platform/create-platform-variant';
import type { FormFields } from '../../core/sync-http/form-encoding';
import { hostFormPost } from './host-form-post';

/** The plain POST of the railway-knowledge session login: no session header of its own. */
@Injectable({
  providedIn: 'root',
  useFactory: createPlatformVariant<RailwayHttpClientService>({ desktop: () => new DesktopRailwayHttpClientService() }),
})
export abstract class RailwayHttpClientService {
  /**
   * Sends nothing until subscribed; then emits the parsed JSON reply once. Fails with
   * "HTTP <status> <text>" outside 2xx, the parser's error for a body that is not JSON, or the
   * host's failure. The headers are sent exactly as given.
   */
  abstract post(url: string, params: FormFields, headers: Readonly<Record<string, string>>): Observable<unknown>;
}

class DesktopRailwayHttpClientService implements RailwayHttpClientService {
  private readonly logger = inject(LoggerService);

  post(url: string, params: FormFields, headers: Readonly<Record<string, string>>): Observable<unknown> {
    return hostFormPost(this.logger, 'RailwayHttpClientService', url, params, () => headers);
  }
}
