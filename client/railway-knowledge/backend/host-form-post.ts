import { Observable } from 'rxjs';

import { hostFetchWithDiagnostics } from '../../core/diagnostics/host-fetch-with-diagnostics';
import { hostFetch } from '../../core/host-http/host-fetch';
import type { LoggerService } from '../../core/logging/logger.service';
import { type FormFields, encodeForm } from '../../core/sync-http/form-encoding';

export const FORM_CONTENT_TYPE = 'application/x-www-form-urlencoded';

/**
 * One form-encoded POST through the host per subscription, with its diagnostics record under
 * `context`. The headers are asked for when the request leaves, not when it is described.
 */
export function hostFormPost(
  logger: LoggerService,
  context: string,
  url: string,
  fields: FormFields,
  headers: () => Readonly<Record<string, string>>,
): Observable<unknown> {
  return new Observable<unknown>((subscriber) => {
    const abort = new AbortController();
    const init = { method: 'POST', headers: headers(), body: encodeForm(fields), signal: abort.signal };
    hostFetchWithDiagnostics<unknown>(logger, context, hostFetch, url, init).then(
      (reply) => {
        subscriber.next(reply);
        subscriber.complete();
      },
      (error: unknown) => subscriber.error(error),
    );
    return () => abort.abort();
  });
}
