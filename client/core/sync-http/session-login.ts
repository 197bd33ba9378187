import * as z from 'zod/mini';

import { type MisfitLog, readChecked } from '../validation/read-checked';
import { backendErrorOf, syncEnvelopeSchema } from './sync-reply';

export const SESSION_LOGIN_FAILED = 'Session login failed.';

// The id goes out as the `sessionid` header of every later request: visible characters, inner
// blanks allowed, nothing the host would refuse as a header value.
export const sessionIdSchema = z.string().check(z.regex(/^[\x21-\x7e](?:[\x20-\x7e\t]*[\x21-\x7e])?$/));

/**
 * The session id of a session login reply (`ionicsync/login`). A refusal fails with the server's
 * text, a reply without a usable id with `SESSION_LOGIN_FAILED`; either way no session is set.
 */
export function sessionIdOf(reply: unknown, log: MisfitLog): string {
  const envelope = readChecked(syncEnvelopeSchema, reply, SESSION_LOGIN_FAILED, log, 'session login reply');
  if (envelope.success !== true) throw new Error(backendErrorOf(envelope) ?? SESSION_LOGIN_FAILED);
  return readChecked(sessionIdSchema, envelope.result, SESSION_LOGIN_FAILED, log, 'session id');
}
