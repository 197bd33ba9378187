import * as z from 'zod/mini';

import type { AlmanacSyncReport, SyncReportHead } from './sync-report';

// A date as stored: an ISO text, or a Date that an older build kept by structured clone.
const storedDate = z.pipe(
  z.union([z.string(), z.date()]),
  z.transform((value, context) => {
    const time = new Date(value).getTime();
    if (Number.isNaN(time)) {
      context.issues.push({ code: 'custom', message: 'not a date', input: value });
      return z.NEVER;
    }
    return new Date(time).toISOString();
  }),
);

const headFields = {
  state: z.enum(['unread', 'confirmed']),
  synchronizationDate: storedDate,
  confirmedAt: z.catch(z.optional(storedDate), undefined),
};

const headSchema = z.looseObject({ id: z.string(), ...headFields });

const fileEntrySchema = z.looseObject({ file: z.looseObject({ uuid: z.string() }), read: z.catch(z.boolean(), false) });
const fileList = z.catch(z.array(fileEntrySchema), []);

const sectionSchema = z.looseObject({
  almanacName: z.string(),
  almanacIdentifier: z.string(),
  filesAdded: fileList,
  filesDeleted: fileList,
  filesWithMetaDataChanges: fileList,
});

export const sectionsSchema = z.array(sectionSchema);

const legacyReportSchema = z.looseObject({ ...headFields, almanacSyncReports: z.catch(sectionsSchema, []) });

/** Heads as stored; a record that is no head is left out. */
export function readHeads(value: unknown): SyncReportHead[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((item) => {
    const parsed = headSchema.safeParse(item);
    return parsed.success ? [toHead(parsed.data)] : [];
  });
}

export function readSections(value: unknown): AlmanacSyncReport[] | undefined {
  const parsed = sectionsSchema.safeParse(value);
  return parsed.success ? (parsed.data as unknown as AlmanacSyncReport[]) : undefined;
}

export interface LegacyReport {
  readonly head: Omit<SyncReportHead, 'id'>;
  readonly sections: AlmanacSyncReport[];
}

/** The whole reports an older build kept in one list; anything else is no list. */
export function readLegacyReports(value: unknown): LegacyReport[] | undefined {
  if (!Array.isArray(value)) return undefined;
  return value.flatMap((item) => {
    const parsed = legacyReportSchema.safeParse(item);
    if (!parsed.success) return [];
    const { state, synchronizationDate, confirmedAt, almanacSyncReports } = parsed.data;
    return [
      {
        head: { state, synchronizationDate, ...(confirmedAt ? { confirmedAt } : {}) },
        sections: almanacSyncReports as unknown as AlmanacSyncReport[],
      },
    ];
  });
}

function toHead({ id, state, synchronizationDate, confirmedAt }: z.infer<typeof headSchema>): SyncReportHead {
  return { id, state, synchronizationDate, ...(confirmedAt ? { confirmedAt } : {}) };
}

/** Newest first; equal dates keep their order, so a later report of the same date follows. */
export function newestFirst<T extends { readonly synchronizationDate: string }>(heads: readonly T[]): T[] {
  return [...heads].sort((a, b) => Date.parse(b.synchronizationDate) - Date.parse(a.synchronizationDate));
}
