import * as z from 'zod/mini';

/** The backend's answer when a session no longer reaches an action. */
export const RIGHTS_FAILURE = 'Ihnen fehlen die erforderlichen Rechte, um diese Aktion ausführen zu können!';

export const UNEXPECTED_REPLY = 'Unexpected reply from the railway-knowledge server.';
export const REFUSED_WITHOUT_REASON = 'The railway-knowledge server refused the request.';

export const railwayEnvelope = z.looseObject({
  success: z.optional(z.boolean()),
  result: z.optional(z.unknown()),
  backendError: z.nullish(z.string()),
});

export type RailwayEnvelope = z.infer<typeof railwayEnvelope>;

/** Any refusal that mentions rights means the session has lapsed. */
export function isRightsFailure(reply: RailwayEnvelope): boolean {
  return reply.success !== true && typeof reply.backendError === 'string' && reply.backendError.includes('Rechte');
}

/** A refused backend call; the message is the backend's own text. */
export class RailwayBackendError extends Error {
  constructor(readonly backendError: string | undefined) {
    super(backendError || REFUSED_WITHOUT_REASON);
    this.name = 'RailwayBackendError';
  }
}

/** Checks a result where it enters: a reply of another shape is a failed call. */
export function parseResult<T>(schema: z.ZodMiniType<T>, result: unknown): T {
  const parsed = schema.safeParse(result);
  if (!parsed.success) throw new Error(UNEXPECTED_REPLY);
  return parsed.data;
}
