import { HttpContextToken } from '@angular/common/http';

import type { DiagnosticRecord } from './diagnostic-record';

/** What a caller adds to the diagnostics record of one request. */
export interface HttpDiagnosticsOptions {
  /** Merged into the request's record (a synchronisation run's `syncRunId`, `task`, ...). */
  readonly context?: DiagnosticRecord;
  /** True marks a 2xx reply as refused although its `success` is not false. */
  readonly isApplicationFailure?: (body: unknown) => boolean;
}

/** The diagnostics options of a request of the webview's HTTP client. */
export const HTTP_DIAGNOSTIC_CONTEXT = new HttpContextToken<HttpDiagnosticsOptions>(() => ({}));
