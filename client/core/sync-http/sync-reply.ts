import * as z from 'zod/mini';

import { type MisfitLog, readChecked } from '../validation/read-checked';

/** The sync server's reply; the transport hands it over unread and each caller judges it. */
export interface SyncReply<Result = unknown, Data = unknown> {
  /** The server accepted the request. */
  readonly success: boolean;
  /** The payload of most actions. */
  readonly result?: Result;
  /** The payload of the registration actions and of the stolen-device and depersonalisation checks. */
  readonly data?: Data;
  /** The server's message when `success` is false. */
  readonly backendError?: string;
  /** The error code of a refused request. */
  readonly code?: string;
}

/**
 * The envelope every sync-server reply comes in, members unread: each reader checks the members
 * it uses with a schema of its own. Anything but an object does not fit.
 */
export const syncEnvelopeSchema = z.looseObject({
  success: z.optional(z.unknown()),
  result: z.optional(z.unknown()),
  data: z.optional(z.unknown()),
  backendError: z.optional(z.unknown()),
});

export type SyncEnvelopeReply = z.output<typeof syncEnvelopeSchema>;

/** The server's message in a refusal, when it sent one. */
export function backendErrorOf(reply: SyncEnvelopeReply): string | undefined {
  return typeof reply.backendError === 'string' && reply.backendError.trim() !== '' ? reply.backendError : undefined;
}

/**
 * The `result` of an accepted reply as `schema` reads it. A reply that is no envelope, a refusal
 * and a result of another shape all fail with `failure`, the call's own text; a misfit is logged
 * naming the field (`what` says which reply).
 */
export function acceptedResult<S extends z.core.$ZodType>(schema: S, reply: unknown, failure: string, log: MisfitLog, what: string): z.output<S> {
  const envelope = readChecked(syncEnvelopeSchema, reply, failure, log, `${what} reply`);
  if (envelope.success !== true) throw new Error(failure, { cause: backendErrorOf(envelope) });
  return readChecked(schema, envelope.result, failure, log, `${what} result`);
}
