import { backendErrorOf, syncEnvelopeSchema } from '../core/sync-http/sync-reply';

/** The sync server's reply as the run reads it. */
export interface SyncEnvelope {
  readonly success: boolean;
  readonly result: unknown;
  readonly data: unknown;
  readonly backendError: string | undefined;
}

export const NO_VALID_REPLY = 'The sync server sent no valid reply.';
export const REQUEST_REFUSED = 'The sync server refused the request.';

/** Fails with `NO_VALID_REPLY` when the reply is not an object. */
export function readEnvelope(reply: unknown): SyncEnvelope {
  const parsed = syncEnvelopeSchema.safeParse(reply);
  if (!parsed.success) throw new Error(NO_VALID_REPLY);
  const { success, result, data } = parsed.data;
  return { success: success === true, result, data, backendError: backendErrorOf(parsed.data) };
}

/** The error of a refused request: the server's message, else a text that says so. */
export function refusalError(envelope: SyncEnvelope): Error {
  return new Error(envelope.backendError ?? REQUEST_REFUSED);
}
