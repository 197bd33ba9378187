import { Injectable, inject } from '@angular/core';
import { firstValueFrom } from 'rxjs';

import { LoggerService } from '../../core/logging/logger.service';
import { createPlatformVariant } from '../../core/platform/create-platform-variant';
import { waitForSignalValue } from '../../core/store/wait-for-signal-value';
import type { FormFields } from '../../core/sync-http/form-encoding';
import { FORM_CONTENT_TYPE, hostFormPost } from './host-form-post';
import { RailwayAuthStore } from './railway-auth.store';
import { RailwayBackendError, UNEXPECTED_REPLY, isRightsFailure, railwayEnvelope } from './railway-reply';
import { NO_SERVER_ADDRESS } from './railway-session';

/** Every railway-knowledge call but the login: a form POST with the session header. */
@Injectable({
  providedIn: 'root',
  useFactory: createPlatformVariant<RailwayHttpService>({ desktop: () => new DesktopRailwayHttpService() }),
})
export abstract class RailwayHttpService {
  /**
   * Posts the parameters to the backend base + `path` and resolves with the reply's `result`.
   * A rights failure renews the session and sends the call once more (unless `retry` is set).
   * Fails with the backend's `backendError`, with "Timeout exceeded" when the renewed session is
   * not there within a second, with the transport's error, or at once without a server address.
   */
  abstract doPostRequest(path: string, params?: FormFields, retry?: boolean): Promise<unknown>;
}

class DesktopRailwayHttpService implements RailwayHttpService {
  private readonly logger = inject(LoggerService);
  private readonly auth = inject(RailwayAuthStore);

  async doPostRequest(path: string, params: FormFields = {}, retry = false): Promise<unknown> {
    const base = this.auth.baseUrl();
    if (!base) throw new Error(NO_SERVER_ADDRESS);
    const headers = () => ({ 'Content-Type': FORM_CONTENT_TYPE, sessionid: this.auth.sessionId() ?? '' });
    const parsed = railwayEnvelope.safeParse(await firstValueFrom(hostFormPost(this.logger, 'RailwayHttpService', base + path, params, headers)));
    if (!parsed.success) throw new Error(UNEXPECTED_REPLY);
    const reply = parsed.data;
    if (!retry && isRightsFailure(reply)) {
      this.auth.refreshSessionId();
      await waitForSignalValue(this.auth.status, 'resolved');
      return this.doPostRequest(path, params, true);
    }
    if (reply.success === true) return reply.result;
    throw new RailwayBackendError(reply.backendError ?? undefined);
  }
}
