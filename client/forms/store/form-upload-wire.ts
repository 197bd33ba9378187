import { InjectionToken } from '@angular/core';

import type { DraftForm } from '../forms.model';

/** The webview's own fetch: the upload does not go through the host. */
export const FORM_UPLOAD_FETCH = new InjectionToken<typeof fetch>('FORM_UPLOAD_FETCH', {
  providedIn: 'root',
  factory: () => (input, init) => globalThis.fetch(input, init),
});

/** A submit that never answers would keep the page busy and the run's forms step open for ever. */
export const FORM_UPLOAD_TIMEOUT_MS = 120_000;

export function submitFormUrl(serverUrl: string): string {
  return `https://${serverUrl}/capsules/syncmanager/backend/formclientsync/submitForm`;
}

/** "<version>_<UTC time with ':' and '.' as '-'>.json". */
export function uploadFileName(formVersion: DraftForm['formVersion'], startedAt: number): string {
  return `${formVersion}_${new Date(startedAt).toISOString().replace(/[:.]/g, '-')}.json`;
}

/** The JSON text of the "form" part: `meta` with the upload's start in whole seconds, then the values. */
export function uploadJson(draft: DraftForm, startedAt: number): string {
  return JSON.stringify({
    meta: { savedAt: Math.floor(startedAt / 1000), formId: draft.formId, formVersion: draft.formVersion },
    data: draft.formData,
  });
}

/** The multipart body; the network stack chooses the boundary and sets the content type. */
export function uploadBody(draft: DraftForm, syncSecret: string, startedAt: number): FormData {
  const body = new FormData();
  body.append('form', new Blob([uploadJson(draft, startedAt)], { type: 'application/json' }), uploadFileName(draft.formVersion, startedAt));
  body.append('formId', String(draft.formId));
  body.append('syncSecret', syncSecret);
  return body;
}

/** The server's verdict: only a JSON object with a boolean `success` is an answer. */
export function readUploadAnswer(text: string): { readonly success: boolean } {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    throw new Error('Invalid form upload response');
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed) || typeof (parsed as { success?: unknown }).success !== 'boolean') {
    throw new Error('Invalid form upload response');
  }
  return parsed as { success: boolean };
}
