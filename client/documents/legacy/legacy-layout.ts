// The storage layout of earlier builds and its conversion into today's, as pure functions over
// the values read. Each check fails with its own text, so a start-up error names what is wrong.
import * as z from 'zod/mini';

import { stripConfirmationFields } from '../../identity/identity-helpers';
import type { FileEntry } from '../catalogue/file-entry';
import type { DocumentOwnershipRow } from '../ownership/document-ownership-row';

export const LEGACY_OWNERSHIP_KEY = 'documentOwnershipTracker';
export const LEGACY_INDEX_KEY = /^(\d+_\d+_)fileIdentifiers$/;
const TIMETABLE_PATH = 'trainschedules';

const safeInteger = z.int().check(z.gte(Number.MIN_SAFE_INTEGER), z.lte(Number.MAX_SAFE_INTEGER));
const pair = z.tuple([z.unknown(), z.unknown()]);
const entrySchema = z.tuple([z.string(), z.array(z.unknown())]);
const countSchema = z.tuple([z.string(), safeInteger]);
const indexSchema = z.array(z.string());
const fileSchema = z
  .looseObject({ uuid: z.string(), name: z.string(), parentUuid: z.unknown(), size: z.number() })
  .check(z.refine((value) => 'parentUuid' in value));
const almanacSchema = z.looseObject({ path: z.string(), files: z.unknown() });

function check<T>(schema: z.ZodMiniType<T>, value: unknown, text: string): T {
  const parsed = schema.safeParse(value);
  if (!parsed.success) throw new Error(text);
  return parsed.data;
}

export interface LegacyOwnership {
  readonly rows: DocumentOwnershipRow[];
  /** Rows with a count of 0 or less: written, they would keep their document from ever being orphaned. */
  readonly dropped: DocumentOwnershipRow[];
}

/** The rows of the legacy ownership value, or its failure text when any part is malformed. */
export function legacyOwnershipRows(value: unknown): LegacyOwnership {
  const entries = check(z.array(z.unknown()), value, 'Invalid legacy document ownership data.');
  const rows: DocumentOwnershipRow[] = [];
  const dropped: DocumentOwnershipRow[] = [];
  for (const element of entries) {
    const [checksum, scopes] = check(entrySchema, element, 'Invalid legacy document ownership entry.');
    for (const inner of scopes) {
      check(pair, inner, 'Invalid legacy document ownership scope.');
      const [scope, usageCount] = check(countSchema, inner, 'Invalid legacy document ownership count.');
      (usageCount > 0 ? rows : dropped).push({ checksum, scope, usageCount });
    }
  }
  return { rows, dropped };
}

/** A JSON index of strings; a missing key is an empty index. */
export function legacyIndex(value: unknown, key: string): string[] {
  if (value === undefined) return [];
  const text = `Invalid legacy index: ${key}`;
  if (typeof value !== 'string') throw new Error(text);
  let parsed: unknown;
  try {
    parsed = JSON.parse(value);
  } catch {
    throw new Error(text);
  }
  return check(indexSchema, parsed, text);
}

export function legacyFile(value: unknown): FileEntry {
  return stripConfirmationFields(check(fileSchema, value, 'Invalid legacy file.') as unknown as FileEntry);
}

export function legacyFileList(value: unknown): FileEntry[] {
  return check(z.array(z.unknown()), value, 'Invalid file collection.').map(legacyFile);
}

/** The entries of a timetable almanac (documents fetched on opening), or null for any other almanac. */
export function legacyTimetableFiles(value: unknown): FileEntry[] | null {
  const almanac = check(almanacSchema, value, 'Invalid legacy almanac.');
  if (!almanac.path.startsWith(TIMETABLE_PATH)) return null;
  const files = almanac.files === undefined ? [] : check(z.array(z.unknown()), almanac.files, 'Invalid legacy file.').map(legacyFile);
  return files.map((entry) => (entry.fileType === 'dir' ? entry : { ...entry, onDemand: true }));
}
