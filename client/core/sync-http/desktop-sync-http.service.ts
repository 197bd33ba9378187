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

/** A redirect the transport did not follow: the request was not sent on to its target. */
export class SyncRedirectError extends HttpStatusError {
  constructor(status: number, statusText: string, why = 'the sync server redirected the request, which was not sent again') {
    super(status, statusText);
    this.message = `${this.message}: ${why}`;
  }
}

/** How often one request is sent on to a new address at most, as the host's own redirects. */
export const MAX_REQUEST_MOVES = 20;

const movedKeepingMethodAndBody = (status: number) => status === 307 || status === 308;

function movedTo(location: string | undefined, from: string): URL | undefined {
  if (!location) return undefined;
  try {
    return new URL(location, from);
  } catch {
    return undefined;
  }
}

// A 307 or 308 keeps method and body: the request goes again, unchanged, to the new address, whose
// scope the host checks as for any request. Any other redirect would turn the POST into a GET
// without its body (signatures, uploads) and take that answer as the server's: it is the answer
// itself, and a failure.
const followingMoves: FetchFunction = async (url, init) => {
  let address = url;
  for (let moves = 0; ; moves++) {
    const response = await hostFetch(address, { ...init, maxRedirections: 0 });
    if (response.status < 300 || response.status > 399 || response.status === 304) return response;
    void response.cancel().catch(() => undefined);
    const { status, statusText } = response;
    const target = movedKeepingMethodAndBody(status) ? movedTo(response.header('location'), address) : undefined;
    if (!target) throw new SyncRedirectError(status, statusText);
    if (moves >= MAX_REQUEST_MOVES) throw new SyncRedirectError(status, statusText, `the sync server moved the request more than ${MAX_REQUEST_MOVES} times`);
    address = target.href;
  }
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
      hostFetchWithDiagnostics<T>(this.logger, 'SyncHttpService', followingMoves, url, init, options).then(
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
