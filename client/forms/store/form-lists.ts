// Pure steps of the forms store: the derived lists, the clean-up against the published pairs and
// the taking-in of downloaded definitions.
import { type PublishedPair, parseFormLayout } from '../form-records';
import {
  type DraftForm,
  type FormFillSelectionDataGroup,
  type FormId,
  type SyncForm,
  formKey,
} from '../forms.model';

const byName = new Intl.Collator();

/** Published definitions sorted by name. */
export function publishedForms(formsMap: Readonly<Record<string, SyncForm>>): SyncForm[] {
  return Object.values(formsMap)
    .filter((form) => !form.deletedAt)
    .sort((a, b) => byName.compare(a.name ?? '', b.name ?? ''));
}

/** The drafts of each form whose own definition version is on the device. */
export function fillSelectionGroups(
  drafts: readonly DraftForm[],
  formsMap: Readonly<Record<string, SyncForm>>,
): Map<FormId, FormFillSelectionDataGroup> {
  const groups = new Map<FormId, { formId: FormId; name: string; items: FormFillSelectionDataGroup['items'][number][] }>();
  for (const draft of drafts) {
    const form = formsMap[formKey(draft.formId, draft.formVersion)];
    if (!form) continue;
    let group = groups.get(draft.formId);
    if (!group) {
      group = { formId: draft.formId, name: form.name, items: [] };
      groups.set(draft.formId, group);
    }
    group.items.push({
      draftUid: draft.uid,
      savedAt: draft.state === 'synchronized' ? (draft.synchronizedAt ?? draft.createdAt) : draft.createdAt,
      formVersion: draft.formVersion,
      formState: draft.state,
    });
  }
  return groups;
}

/**
 * Marks the known definitions withdrawn or published again by the published pairs; returns the
 * new map and the pairs not known yet.
 */
export function cleanUpForms(
  formsMap: Readonly<Record<string, SyncForm>>,
  published: readonly PublishedPair[],
  now: Date,
): { readonly formsMap: Record<string, SyncForm>; readonly remaining: PublishedPair[] } {
  const copy: Record<string, SyncForm> = structuredClone(formsMap) as Record<string, SyncForm>;
  const remaining = new Map(published.map((pair) => [formKey(pair.id, pair.version), pair]));
  for (const [key, form] of Object.entries(copy)) {
    if (remaining.has(key)) {
      remaining.delete(key);
      if (form.state === 'deleted') copy[key] = { ...form, state: 'published', deletedAt: undefined };
    } else if (form.state !== 'deleted') {
      copy[key] = { ...form, state: 'deleted', deletedAt: now };
    }
  }
  return { formsMap: copy, remaining: [...remaining.values()] };
}

/** Each form id once, in the order of the pairs. */
export function downloadIds(pairs: readonly PublishedPair[]): FormId[] {
  return [...new Set(pairs.map((pair) => pair.id))];
}

export interface DownloadedForm {
  readonly id: FormId;
  readonly version: number | string;
  readonly formData: string;
  readonly [other: string]: unknown;
}

/**
 * The map with the downloaded definitions in it, each under its own pair. One that the published
 * list does not name (a server that sends every version of an id) is stored as withdrawn. A
 * layout that is no JSON throws, so nothing of the download is taken.
 */
export function takeDownloadedForms(
  formsMap: Readonly<Record<string, SyncForm>>,
  downloaded: readonly DownloadedForm[],
  published: readonly PublishedPair[],
  now: Date,
): Record<string, SyncForm> {
  const copy: Record<string, SyncForm> = structuredClone(formsMap) as Record<string, SyncForm>;
  const named = new Set(published.map((pair) => formKey(pair.id, pair.version)));
  for (const record of downloaded) {
    const key = formKey(record.id, record.version);
    const form = { ...record, formData: parseFormLayout(record.formData) } as SyncForm;
    copy[key] = named.has(key) ? form : { ...form, state: 'deleted', deletedAt: now };
  }
  return copy;
}
