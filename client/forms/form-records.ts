import * as z from 'zod/mini';

import type { DraftForm, FormId, SyncForm, SyncFormField, SyncFormGroup, SyncFormLayout } from './forms.model';

const formId = z.union([z.string(), z.number()]);
const version = z.union([z.number(), z.string()]);

const groupSchema = z.looseObject({ name: z.string(), identifier: z.string(), fields: z.array(z.unknown()) });
const fieldSchema = z.looseObject({ identifier: z.optional(z.unknown()), type: z.optional(z.unknown()) });

/**
 * The layout in a definition's `formData` text: groups without a text name and identifier or
 * without a field list are dropped, as are other top-level members. Text that is no JSON throws.
 */
export function parseFormLayout(text: string): SyncFormLayout {
  const parsed: unknown = JSON.parse(text);
  const groups = z.looseObject({ groups: z.array(z.unknown()) }).safeParse(parsed);
  if (!groups.success) return { groups: [] };
  return {
    groups: groups.data.groups.flatMap((candidate): SyncFormGroup[] => {
      const group = groupSchema.safeParse(candidate);
      if (!group.success) return [];
      const fields = group.data.fields.flatMap((item) => {
        const field = fieldSchema.safeParse(item);
        if (!field.success) return [];
        return [{ ...field.data, uniqueIdentifier: `${group.data.identifier}_${String(field.data.identifier)}` } as SyncFormField];
      });
      return [{ ...group.data, fields }];
    }),
  };
}

/** Every field of every group, in order. */
export function getFields(form: Pick<SyncForm, 'formData'> | null | undefined): SyncFormField[] {
  return (form?.formData?.groups ?? []).flatMap((group) => group.fields);
}

export interface PublishedPair {
  readonly id: FormId;
  readonly version: number | string;
}

const storedFormSchema = z.looseObject({
  id: formId,
  version,
  name: z.catch(z.string(), ''),
  formData: z.looseObject({ groups: z.array(z.looseObject({ fields: z.array(z.looseObject({})) })) }),
});

const storedDraftSchema = z.looseObject({
  uid: z.string(),
  state: z.enum(['draft', 'readyToSync', 'uploading', 'uploadUncertain', 'synchronized']),
  formData: z.record(z.string(), z.unknown()),
  formId,
  formVersion: version,
  name: z.catch(z.string(), ''),
  createdAt: z.date(),
  synchronizedAt: z.optional(z.date()),
});

/** The stored "forms": a missing key is no definition; anything but a list of definitions throws. */
export function readStoredForms(value: unknown): SyncForm[] {
  if (value === undefined || value === null) return [];
  return z.array(storedFormSchema).parse(value) as unknown as SyncForm[];
}

/** The stored "draftForms", checked the same way: a list that does not read is never written over. */
export function readStoredDrafts(value: unknown): DraftForm[] {
  if (value === undefined || value === null) return [];
  return z.array(storedDraftSchema).parse(value) as unknown as DraftForm[];
}
