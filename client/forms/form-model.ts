import type { Injector, WritableSignal } from '@angular/core';
import { type FieldTree, REQUIRED, form, metadata, readonly, requiredError, validate } from '@angular/forms/signals';

import { getFields } from './form-records';
import { isEmptyFormValue } from './form-values';
import { LOCKED_DRAFT_STATES, type FormValue, type OpenDraft, type SyncForm } from './forms.model';

export type FormModel = FieldTree<FormValue>;

/** The form model over a value record: read-only for a submitted or queued draft, required fields by the form's own emptiness rule. */
export function createForm(
  definition: Pick<SyncForm, 'formData'> | null | undefined,
  openDraft: Pick<OpenDraft, 'state'> | null | undefined,
  value: WritableSignal<FormValue>,
  injector: Injector,
): FormModel {
  const locked = !!openDraft && LOCKED_DRAFT_STATES.includes(openDraft.state);
  const requiredIds = getFields(definition)
    .filter((field) => field.required === true)
    .map((field) => field.uniqueIdentifier);
  return form(
    value,
    (path) => {
      if (locked) readonly(path);
      for (const id of requiredIds) {
        const slot = (path as unknown as Record<string, Parameters<typeof validate>[0]>)[id];
        metadata(slot, REQUIRED, () => true);
        validate(slot, ({ value: held }) => (isEmptyFormValue(held()) ? requiredError() : undefined));
      }
      // The model makes no field for a value that is undefined or missing, so the checks above
      // never run for it: the whole form answers for those.
      validate(path, ({ value: held }) => (requiredIds.some((id) => held()[id] === undefined) ? requiredError() : undefined));
    },
    { injector },
  );
}

/** The slot of one field, if the model has one. */
export function slotOf(model: FormModel, uniqueIdentifier: string): FieldTree<unknown> | undefined {
  return (model as unknown as Record<string, FieldTree<unknown> | undefined>)[uniqueIdentifier];
}
