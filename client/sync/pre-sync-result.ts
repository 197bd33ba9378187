import { z } from 'zod';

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

const text = z.string().optional().catch(undefined);

export const preSyncResultSchema = z.looseObject({
  depersonalize: z.unknown().optional(),
  identity: z.unknown().optional(),
  registryUpdates: z.unknown().optional(),
  almanacs: z.unknown().optional(),
  knowledges: z.array(z.looseObject({ path: text })).optional().catch(undefined),
});

const identityShape = z.looseObject({
  pages: z.array(z.looseObject({})),
  options: z.looseObject({}).optional(),
});

/** The identity is stored as received; its pages and options only need to be objects. */
export function parseRemoteIdentity(identity: unknown): RemoteIdentity | undefined {
  return identityShape.safeParse(identity).success ? (identity as RemoteIdentity) : undefined;
}

export const registryUpdatesSchema = z.looseObject({ usergroup: text, userName: text, userEmail: text, userlang: text });

const almanacListSchema = z.array(
  z.looseObject({
    identifier: z.union([z.string(), z.number()]).transform(String),
    version: z.union([z.string(), z.number()]).transform(String).optional(),
    path: z.string(),
  }),
);

/** The almanac list, or nothing when it is missing or malformed. */
export function parseAlmanacList(almanacs: unknown): RemoteAlmanacInfo[] | undefined {
  const parsed = almanacListSchema.safeParse(almanacs);
  return parsed.success ? parsed.data.map(({ identifier, version, path }) => ({ identifier, version, path })) : undefined;
}
