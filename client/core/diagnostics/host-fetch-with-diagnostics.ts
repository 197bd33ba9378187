import type { HostFetchInit } from '../host-http/host-fetch';
import type { HttpDiagnosticsOptions } from './http-diagnostic-context';
import { type HttpLogger, createHttpDiagnosticsLogger } from './http-diagnostics-logger';
import { httpOutcomeFromError, httpOutcomeFromStatus, httpStatusMessage } from './http-outcome';

/** The part of a response these requests use; the host fetch gives more. */
export interface FetchedResponse {
  readonly ok: boolean;
  readonly status: number;
  readonly statusText: string;
  text(): Promise<string>;
  /** Drops a body nobody will read. */
  cancel?(): Promise<void>;
}

export type FetchFunction = (url: string, init: HostFetchInit) => Promise<FetchedResponse>;

/** The error of a response outside 2xx; `httpStatus` keeps the status for whoever catches it. */
export class HttpStatusError extends Error {
  constructor(
    readonly httpStatus: number,
    statusText: string,
  ) {
    super(httpStatusMessage(httpStatus, statusText));
  }
}

/**
 * One request through the host with its diagnostics record: resolves with the parsed JSON
 * reply, fails with "HTTP <status> <text>" outside 2xx, with the parser's error for a body that
 * is not JSON, or with the host's own failure.
 */
export async function hostFetchWithDiagnostics<T = unknown>(
  logger: HttpLogger | null | undefined,
  context: string,
  fetch: FetchFunction,
  url: string,
  init: HostFetchInit,
  options: HttpDiagnosticsOptions = {},
): Promise<T> {
  const record = createHttpDiagnosticsLogger(logger, context, init.method ?? 'GET', url, 'desktop', options.context);
  let status: number | undefined;
  try {
    const response = await fetch(url, init);
    status = response.status;
    if (!response.ok) {
      void response.cancel?.().catch(() => undefined);
      throw new HttpStatusError(response.status, response.statusText);
    }
    const body: unknown = JSON.parse(await response.text());
    record(httpOutcomeFromStatus(response.status, body, options.isApplicationFailure));
    return body as T;
  } catch (error) {
    record(httpOutcomeFromError(error, status), error);
    throw error;
  }
}
