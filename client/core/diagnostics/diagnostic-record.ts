/** How an HTTP request ended. */
export type HttpOutcome =
  | 'success'
  | 'not_modified'
  | 'network_error'
  | 'http_error'
  | 'application_error'
  | 'canceled'
  | 'error';

/** Which way a request went: the webview's HTTP client, the webview's fetch, or the host. */
export type HttpTransport = 'angular' | 'web' | 'desktop';

/**
 * The diagnostic fields of a log record. Every member is one the logger lets through, so a
 * record never carries anything else; `endpoint` is always the normalised form, never a URL.
 * (A type rather than an interface, so that it passes where plain records are taken.)
 */
export type DiagnosticRecord = {
  method?: string;
  endpoint?: string;
  transport?: HttpTransport;
  durationMs?: number;
  outcome?: HttpOutcome;
  /** 0 for a request that got no response. */
  statusCode?: number;
  errorCode?: string;
  syncRunId?: string;
  task?: string;
  phase?: string;
  operation?: string;
  errorCategory?: string;
  abortReason?: string;
  almanacUid?: string;
  fileUid?: string;
  draftUid?: string;
  rideUid?: string;
  /** At most 20 are logged. */
  fileUids?: readonly string[];
  entryCount?: number;
  errorCount?: number;
  almanacCount?: number;
  bytesTransferred?: number;
  expectedBytes?: number;
};
