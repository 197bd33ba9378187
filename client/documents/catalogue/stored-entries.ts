import * as z from 'zod/mini';

import { stripConfirmationFields } from '../../identity/identity-helpers';
import type { AlmanacManifest, FileEntry } from './file-entry';

/** A copy without the fields that are computed on the device or belong to other stores. */
export function storedEntry(entry: FileEntry): FileEntry {
  const { isAvailable: _available, downloaded: _downloaded, ...rest } = stripConfirmationFields(
    entry as FileEntry & { downloaded?: unknown },
  );
  return rest;
}

// Stored data is read as it was written; only its shape is checked, older fields pass.
const storedEntrySchema = z.looseObject({ uuid: z.string() });
export const storedEntriesSchema = z.array(storedEntrySchema);

export const storedManifestSchema = z.looseObject({
  identifier: z.string(),
  path: z.string(),
  files: z.array(storedEntrySchema),
});

export const almanacIndexSchema = z.array(z.string());

export const asEntries = (value: unknown) => storedEntriesSchema.parse(value) as unknown as FileEntry[];
export const asManifest = (value: unknown) => storedManifestSchema.parse(value) as unknown as AlmanacManifest;
