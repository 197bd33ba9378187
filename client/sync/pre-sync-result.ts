import * as z from 'zod/mini';

import type { RemoteIdentity } from '../identity/identity.model';

/** One almanac published to the user. Versions are compared as text. */
export interface RemoteAlmanacInfo {
  readonly identifier: string;
  readonly version: string | undefined;
  readonly path: string;
}

export interface RegistryUpdates {
  readonly usergroup?: string;
  readonly userName?: string;
  readonly userEmail?: string;
  readonly userlang?: string;
}

/** What the pre-synchronisation brings for the rest of the run. */
export interface PreSyncResult {
  readonly depersonalize?: unknown;
  readonly identity: RemoteIdentity;
  readonly registryUpdates?: RegistryUpdates;
  /** Read through `getAlmanacInfos`, which checks it. */
  readonly almanacs?: unknown;
  readonly knowledges?: readonly { readonly path?: string }[];
}

const text = z.catch(z.optional(z.string()), undefined);

export const preSyncResultSchema = z.looseObject({
  depersonalize: z.optional(z.unknown()),
  identity: z.optional(z.unknown()),
  registryUpdates: z.optional(z.unknown()),
  almanacs: z.optional(z.unknown()),
  knowledges: z.catch(z.optional(z.array(z.looseObject({ path: text }))), undefined),
});

const identityShape = z.looseObject({
  pages: z.array(z.looseObject({})),
  options: z.optional(z.looseObject({})),
});

/** The identity is stored as received; its pages and options only need to be objects. */
export function parseRemoteIdentity(identity: unknown): RemoteIdentity | undefined {
  return identityShape.safeParse(identity).success ? (identity as RemoteIdentity) : undefined;
}

export const registryUpdatesSchema = z.looseObject({ usergroup: text, userName: text, userEmail: text, userlang: text });

const almanacListSchema = z.array(
  z.looseObject({
    identifier: z.pipe(z.union([z.string(), z.number()]), z.transform(String)),
    version: z.optional(z.pipe(z.union([z.string(), z.number()]), z.transform(String))),
    path: z.string(),
  }),
);

/** The almanac list, or nothing when it is missing or malformed. */
export function parseAlmanacList(almanacs: unknown): RemoteAlmanacInfo[] | undefined {
  const parsed = almanacListSchema.safeParse(almanacs);
  return parsed.success ? parsed.data.map(({ identifier, version, path }) => ({ identifier, version, path })) : undefined;
}
