// The actions of the open form: which may run, which are shown and disabled, and how many fit the bar.
import type { DraftState } from '../forms.model';

export type FormAction = 'send' | 'draft' | 'sync' | 'fill' | 'removeDraft';

/** The open draft's state; "none" for a published form opened without a draft. */
export type OpenState = DraftState | 'empty' | 'none';

const LOCKED: readonly OpenState[] = ['readyToSync', 'synchronized', 'uploading', 'uploadUncertain'];

/** Whether an action does anything for the open draft (validity is checked by the action). */
export function actionAllowed(action: FormAction, state: OpenState): boolean {
  if (action === 'send') return state !== 'synchronized' && state !== 'uploading';
  if (LOCKED.includes(state)) return false;
  return action !== 'removeDraft' || state === 'draft';
}

export interface FormActionEntry {
  readonly action: FormAction;
  readonly icon: string;
  readonly externalIcon: boolean;
  readonly titleKey: string;
  readonly disabled: boolean;
}

/** The bar's actions in order; "removeDraft" only for an open draft in "draft". */
export function formActionEntries(state: OpenState, formValid: boolean, busy: boolean): FormActionEntry[] {
  const entry = (action: FormAction, icon: string, titleKey: string, disabled: boolean, externalIcon = false): FormActionEntry => ({
    action,
    icon,
    externalIcon,
    titleKey,
    disabled: busy || disabled,
  });
  const locked = LOCKED.includes(state);
  const entries = [
    entry('send', 'send-outline', state === 'uploadUncertain' ? 'formsPage.retryUpload' : 'formsPage.sendForm', state === 'synchronized' || state === 'uploading'),
    entry('draft', 'save-outline', state === 'draft' ? 'formsPage.updateDraft' : 'formsPage.saveAsDraft', locked),
    entry('sync', 'sync-outline', 'formsPage.readyForSync', locked || !formValid),
    entry('fill', '/assets/k3v3-icons/fill-form.svg', 'formsPage.fillForm', locked, true),
  ];
  if (state === 'draft') entries.push(entry('removeDraft', 'trash-outline', 'formsPage.removeDraft', false));
  return entries;
}

export const MORE_BUTTON_WIDTH = 36;

/**
 * How many actions, from the first, the bar shows: when all together are at least as wide as the
 * bar, the popover button's width is kept free; actions count while their running sum stays below.
 */
export function fittingActionCount(widths: readonly number[], barWidth: number): number {
  const total = widths.reduce((sum, width) => sum + width, 0);
  const room = total >= barWidth ? barWidth - MORE_BUTTON_WIDTH : barWidth;
  let sum = 0;
  let count = 0;
  for (const width of widths) {
    if (sum + width >= room) break;
    sum += width;
    count += 1;
  }
  return count;
}
