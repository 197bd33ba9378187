import * as z from 'zod/mini';

// The id goes out as the `sessionid` header of every later request: visible characters, inner
// blanks allowed, nothing the host would refuse as a header value.
const sessionIdSchema = z.string().check(z.regex(/^[\x21-\x7e](?:[\x20-\x7e\t]*[\x21-\x7e])?$/));

/** Whether `value` can go out as the session header. */
export function isUsableSessionId(value: unknown): value is string {
  return sessionIdSchema.safeParse(value).success;
}

/**
 * What a session login reply (`ionicsync/login`) offers as the session id: its `result`, whatever
 * `success` says. Whether it is one is for `setSessionId` to judge, which ignores anything else.
 */
export function offeredSessionId(reply: unknown): unknown {
  return typeof reply === 'object' && reply !== null ? (reply as { result?: unknown }).result : undefined;
}
