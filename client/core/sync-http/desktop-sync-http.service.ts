import { inject } from '@angular/core';
import { Observable } from 'rxjs';

import { hostFetchWithDiagnostics } from '../diagnostics/host-fetch-with-diagnostics';
import type { HttpDiagnosticsOptions } from '../diagnostics/http-diagnostic-context';
import { hostFetch } from '../host-http/host-fetch';
import { LoggerService } from '../logging/logger.service';
import { type FormFields, encodeForm } from './form-encoding';
import type { SyncHttpService } from './sync-http.service';
import type { SyncReply } from './sync-reply';

export class DesktopSyncHttpService implements SyncHttpService {
  private readonly logger = inject(LoggerService);
  private sessionId: string | undefined;

  setSessionId(sessionId: string | null | undefined): void {
    if (sessionId) this.sessionId = sessionId;
  }

  doPostRequest<T = SyncReply>(url: string, fields: FormFields, options: HttpDiagnosticsOptions = {}): Observable<T> {
    return new Observable<T>((subscriber) => {
      // Read now: a session set while this request is on its way applies to later ones only.
      const headers: [string, string][] = [['Content-Type', 'application/x-www-form-urlencoded']];
      if (this.sessionId) headers.push(['sessionid', this.sessionId]);
      const abort = new AbortController();
      const init = { method: 'POST', headers, body: encodeForm(fields), signal: abort.signal };
      hostFetchWithDiagnostics<T>(this.logger, 'SyncHttpService', hostFetch, url, init, options).then(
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
