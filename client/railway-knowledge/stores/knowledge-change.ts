import { inject } from '@angular/core';
import { TranslocoService } from '@jsverse/transloco';

import { ActionLane, userAction } from '../../core/actions/user-action';
import { ToastService } from '../../core/dialogs/toast.service';

/** The backend's answer when it dropped the session mid-change; updates stay silent on it. */
export const SESSION_TIMEOUT = 'sessionTimeout';

export const isSessionTimeout = (error: unknown) => error instanceof Error && error.message === SESSION_TIMEOUT;

/** The toasts of a knowledge change, their texts looked up when shown. */
export function injectChangeToasts() {
  const toasts = inject(ToastService);
  const texts = inject(TranslocoService);
  return {
    success: (key: string) => void toasts.showSuccessMessage(texts.translate(key)),
    failure: (key: string) => void toasts.showErrorMessage(texts.translate(key)),
  };
}

export const localeCollator = new Intl.Collator();

/**
 * A change whose "ok" shows the success toast and runs `done`; any other result and any failure
 * (also "sessionTimeout") show the error toast. True when the backend said "ok".
 */
export async function reportedChange(
  toasts: ReturnType<typeof injectChangeToasts>,
  send: () => Promise<unknown>,
  keys: { readonly success: string; readonly failure: string },
  done: () => void,
): Promise<boolean> {
  let result: unknown;
  try {
    result = await send();
  } catch {
    result = undefined;
  }
  if (result !== 'ok') {
    toasts.failure(keys.failure);
    return false;
  }
  toasts.success(keys.success);
  done();
  return true;
}

/**
 * The update and delete buttons of a knowledge page: one runs at a time, from the tap (and its
 * confirmation) until the answer; a failure is shown and logged. Call in an injection context.
 */
export function knowledgeChangeActions(context: string, update: (day: Date) => Promise<void>, remove: () => Promise<void>) {
  const lane = new ActionLane();
  const options = { context, failureKey: 'railwayKnowledge.savingUnsuccessful', shownElsewhere: isSessionTimeout, lane };
  return { busy: lane.busy, update: userAction(update, options), remove: userAction(remove, options) };
}
