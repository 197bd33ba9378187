import { inject } from '@angular/core';
import { Observable } from 'rxjs';

import { type FetchFunction, HttpStatusError, hostFetchWithDiagnostics } from '../diagnostics/host-fetch-with-diagnostics';
import type { HttpDiagnosticsOptions } from '../diagnostics/http-diagnostic-context';
import { hostFetch } from '../host-http/host-fetch';
import { LoggerService } from '../logging/logger.service';
import { type FormFields, encodeForm } from './form-encoding';
import { isUsableSessionId } from './session-login';
import type { SyncHttpService } from './sync-http.service';
import type { SyncReply } from './sync-reply';

/** A request the sync server answered with a redirect; it was not sent anywhere else. */
export class SyncRedirectError extends HttpStatusError {
  constructor(status: number, statusText: string) {
    super(status, statusText);
    this.message = `${this.message}: the sync server redirected the request, which was not sent again`;
  }
}

// Followed, a redirect would turn the POST into a GET without its body (signatures, uploads) and
// take another host's answer as the server's: the redirect itself is the answer, and a failure.
const withoutRedirects: FetchFunction = async (url, init) => {
  const response = await hostFetch(url, { ...init, maxRedirections: 0 });
  if (response.status >= 300 && response.status <= 399 && response.status !== 304) {
    void response.cancel().catch(() => undefined);
    throw new SyncRedirectError(response.status, response.statusText);
  }
  return response;
};

export class DesktopSyncHttpService implements SyncHttpService {
  private readonly logger = inject(LoggerService);
  private sessionId: string | undefined;

  setSessionId(sessionId: unknown): void {
    // A value the host refuses as a header would fail every later request.
    if (isUsableSessionId(sessionId)) this.sessionId = sessionId;
    else if (sessionId !== undefined && sessionId !== null && sessionId !== '') this.logger.warn('SyncHttpService', 'Ignored a session id that is no header value');
  }

  doPostRequest<T = SyncReply>(url: string, fields: FormFields, options: HttpDiagnosticsOptions = {}): Observable<T> {
    return new Observable<T>((subscriber) => {
      // Read now: a session set while this request is on its way applies to later ones only.
      const headers: [string, string][] = [['Content-Type', 'application/x-www-form-urlencoded']];
      if (this.sessionId) headers.push(['sessionid', this.sessionId]);
      const abort = new AbortController();
      const init = { method: 'POST', headers, body: encodeForm(fields), signal: abort.signal };
      hostFetchWithDiagnostics<T>(this.logger, 'SyncHttpService', withoutRedirects, url, init, options).then(
        (reply) => {
          subscriber.next(reply);
          subscriber.complete();
        },
        (error: unknown) => subscriber.error(error),
      );
      return () => abort.abort();
    });
  }
}
