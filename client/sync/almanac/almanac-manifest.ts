import * as z from 'zod/mini';

import type { AlmanacManifest } from '../../documents/catalogue/file-entry';

// Only what the reconciliation cannot do without is checked; every other field passes as sent.
// An entry at the top of its almanac may come with a null parent or none: both mean no parent.
const wireEntrySchema = z.looseObject({
  uuid: z.string(),
  parentUuid: z.pipe(
    z.optional(z.nullable(z.string())),
    z.transform((parent) => parent ?? ''),
  ),
  name: z.string(),
  fileType: z.string(),
});

const wireManifestSchema = z.looseObject({ files: z.array(wireEntrySchema) });

/** Fields of the reply that the device never keeps. */
const DISCARDED = ['root', 'shareConfirmationRequests', 'confirmationTypes'] as const;

/**
 * The manifest of `identifier` from a reply body, without the discarded fields. It is kept under
 * the identifier it was asked for, so the next run finds it; a manifest without a path takes the
 * almanac list's. Fails naming the first field that is missing or of the wrong kind.
 */
export function parseManifest(identifier: string, body: unknown, listedPath = ''): AlmanacManifest {
  const parsed = wireManifestSchema.safeParse(body);
  if (!parsed.success) {
    const issue = parsed.error.issues[0];
    const field = issue.path.length > 0 ? issue.path.join('.') : 'manifest';
    throw new Error(`Invalid manifest field ${field}: ${issue.message}`);
  }
  const manifest: Record<string, unknown> = { ...parsed.data };
  for (const key of DISCARDED) delete manifest[key];
  return {
    ...manifest,
    identifier,
    path: typeof manifest['path'] === 'string' ? manifest['path'] : listedPath,
  } as unknown as AlmanacManifest;
}
