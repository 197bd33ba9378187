import * as z from 'zod/mini';

import { type MisfitLog, readStored } from '../core/validation/read-checked';
import type { RemoteIdentity } from './identity.model';

// A local change stores options without pages; whatever is there must be objects, or the record
// counts as none.
const storedIdentitySchema = z.looseObject({
  pages: z.optional(z.array(z.looseObject({}))),
  options: z.optional(z.looseObject({})),
});

/** The stored remote identity as it was stored, or nothing when it is missing or cannot be read (logged). */
export function readStoredIdentity(value: unknown, log: MisfitLog): RemoteIdentity | undefined {
  return readStored(storedIdentitySchema, value, log, 'stored remote identity') ? (value as RemoteIdentity) : undefined;
}
