import { Injectable } from '@angular/core';
import type { Observable } from 'rxjs';

import type { HttpDiagnosticsOptions } from '../diagnostics/http-diagnostic-context';
import { createPlatformVariant } from '../platform/create-platform-variant';
import { DesktopSyncHttpService } from './desktop-sync-http.service';
import type { FormFields } from './form-encoding';
import type { SyncReply } from './sync-reply';

/**
 * The one way to the sync server: form-encoded POSTs with the session header once a session
 * exists, one diagnostics record per request. The reply is handed over as parsed; whether the
 * server accepted the request (`success`) is the caller's to judge.
 */
@Injectable({
  providedIn: 'root',
  useFactory: createPlatformVariant<SyncHttpService>({ desktop: () => new DesktopSyncHttpService() }),
})
export abstract class SyncHttpService {
  /**
   * Later requests carry this as `sessionid`. Anything that is no text usable as a header value
   * (none, an empty text, a number, a line break) changes nothing; the session stays as it was.
   */
  abstract setSessionId(sessionId: unknown): void;

  /**
   * A request per subscription: emits the parsed JSON reply once and completes. Fails with
   * "HTTP <status> <text>" outside 2xx (a 307 or 308 is followed with method and body, within the
   * host's scope; any other redirect fails so too, with a note),
   * the parser's error for a body that is not JSON, or the host's failure. Unsubscribing before
   * the reply abandons the request.
   */
  abstract doPostRequest<T = SyncReply>(url: string, fields: FormFields, options?: HttpDiagnosticsOptions): Observable<T>;
}
