import * as z from 'zod/mini';

/** The result of an accepted login-data request: what the password hash is made from. */
export const loginChallengeSchema = z.looseObject({ bcryptSalt: z.string(), challenge: z.string() });
