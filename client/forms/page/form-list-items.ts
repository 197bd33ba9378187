// The entries of the forms page's two tabs.
import type { DraftForm, FormId, SyncForm } from '../forms.model';

export interface FormListItem {
  /** Forms tab: "<id>_<version>", so two versions side by side stay apart; Completed tab: the draft's uid. */
  readonly uid: string;
  readonly name: string;
  readonly formId: FormId;
  readonly revision: number | string;
  readonly draftCreatedAt?: Date;
  readonly formSynchronizedAt?: Date;
}

export interface FormListGroup {
  /** A customer name, or a text key on the Completed tab. */
  readonly groupName: string;
  readonly items: readonly FormListItem[];
}

/** The published definitions by customer, groups in the order their customer first occurs. */
export function publishedGroups(forms: readonly SyncForm[]): FormListGroup[] {
  const groups = new Map<string, FormListItem[]>();
  for (const form of forms) {
    const customer = form.customer ?? '';
    if (!groups.has(customer)) groups.set(customer, []);
    groups.get(customer)!.push({ uid: `${form.id}_${form.version}`, name: form.name, formId: form.id, revision: form.version });
  }
  return [...groups].map(([groupName, items]) => ({ groupName, items }));
}

export function draftListItem(draft: DraftForm, synchronizedAt?: Date): FormListItem {
  return {
    uid: draft.uid,
    name: draft.name,
    formId: draft.formId,
    revision: draft.formVersion,
    draftCreatedAt: draft.createdAt,
    ...(synchronizedAt === undefined ? {} : { formSynchronizedAt: synchronizedAt }),
  };
}

const COMPLETED: readonly [string, readonly string[]][] = [
  ['formsPage.formsList.draft', ['draft']],
  ['formsPage.formsList.readyToSync', ['readyToSync']],
  ['formsPage.formsList.uploadUncertain', ['uploadUncertain', 'uploading']],
  ['formsPage.formsList.syncedForms', ['synchronized']],
];

/** The drafts by state, in the store's order; empty groups left out. */
export function completedGroups(drafts: readonly DraftForm[]): FormListGroup[] {
  return COMPLETED.map(([groupName, states]) => ({
    groupName,
    items: drafts
      .filter((draft) => states.includes(draft.state))
      .map((draft) => draftListItem(draft, draft.state === 'synchronized' ? draft.synchronizedAt : undefined)),
  })).filter((group) => group.items.length > 0);
}
