// The upload of one filled-in form, and the uploads of a synchronisation run, as methods of
// the forms store. The request goes through the webview's own fetch as multipart form data.
import { inject } from '@angular/core';
import { patchState, type WritableStateSource } from '@ngrx/signals';
import type { Signal } from '@angular/core';

import { DiagnosticError } from '../../core/diagnostics/diagnostic-error';
import type { DiagnosticRecord } from '../../core/diagnostics/diagnostic-record';
import { createHttpDiagnosticsLogger } from '../../core/diagnostics/http-diagnostics-logger';
import { httpOutcomeFromError, httpOutcomeFromStatus } from '../../core/diagnostics/http-outcome';
import { LoggerService } from '../../core/logging/logger.service';
import type { User } from '../../core/user/user';
import type { UserProfile } from '../../core/user/user-profile';
import type { DraftForm, FormId, FormUploadStatus, FormValue, SyncForm } from '../forms.model';
import { FORM_UPLOAD_FETCH, FORM_UPLOAD_TIMEOUT_MS, readUploadAnswer, submitFormUrl, uploadBody } from './form-upload-wire';

export interface FormUploadResult {
  readonly draftUid: string;
  readonly status: FormUploadStatus;
  readonly failures?: readonly DiagnosticError[];
}

export type FormSendResult = Pick<FormUploadResult, 'draftUid' | 'status'>;

interface UploadState {
  draftForms: DraftForm[];
  _activeUploads: number;
}

/** What the uploads need of the store. */
interface UploadHost extends WritableStateSource<UploadState> {
  readonly _currentUser: Signal<User | null | undefined>;
  readonly _currentUserProfile: Signal<UserProfile | null>;
  readonly _activeUploads: Signal<number>;
  readonly _uploadFlights: Map<string, Promise<FormUploadResult>>;
  readonly _directFlights: Map<string, Promise<FormSendResult>>;
}

interface UploadDeps {
  writeDrafts(profile: UserProfile, change: (list: readonly DraftForm[]) => DraftForm[], showFirst?: boolean): Promise<DraftForm[]>;
  assertCurrentProfile(scope: string): void;
  getFormById(id: FormId, version: number | string): SyncForm | undefined;
  getDraftByUid(uid: string | undefined): DraftForm | undefined;
  scopeOf(profile: UserProfile): string;
  createDraft(value: FormValue, form: SyncForm, readyToSync: boolean, uid?: string): Promise<DraftForm | undefined>;
}

const UNCERTAIN = 'Form upload outcome is uncertain; automatic retry is disabled';
const OUTCOME_STATE = { synchronized: 'synchronized', failed: 'readyToSync', uncertain: 'uploadUncertain' } as const;

export function formUploadMethods(store: UploadHost, deps: UploadDeps) {
  const logger = inject(LoggerService);
  const doFetch = inject(FORM_UPLOAD_FETCH);

  const logFailures = (failures: readonly DiagnosticError[], context: DiagnosticRecord) => {
    if (context.syncRunId) return;
    for (const failure of failures) {
      logger.error('FormsStore', failure.message, { ...failure.diagnostic, outcome: 'error', error: failure.cause ?? failure });
    }
  };

  const upload = async (
    profile: UserProfile,
    draft: DraftForm,
    syncSecret: string,
    serverUrl: string,
    allowUncertain: boolean,
    base: DiagnosticRecord,
  ): Promise<FormUploadResult> => {
    const failures: DiagnosticError[] = [];
    const fail = (message: string, fields: DiagnosticRecord, cause?: unknown) => failures.push(new DiagnosticError(message, { ...base, ...fields }, cause));
    const result = (status: FormUploadStatus): FormUploadResult => ({ draftUid: draft.uid, status, ...(failures.length ? { failures } : {}) });

    let marked: DraftForm | undefined;
    try {
      await deps.writeDrafts(profile, (list) => {
        const at = list.findIndex((held) => held.uid === draft.uid);
        const held = list[at];
        if (!held || held.state === 'synchronized' || held.state === 'uploading' || (held.state === 'uploadUncertain' && !allowUncertain)) {
          return [...list];
        }
        const { errorMessage: _dropped, ...rest } = held;
        marked = { ...rest, formData: structuredClone(held.formData), state: 'uploading' };
        return list.map((other, index) => (index === at ? marked! : other));
      });
    } catch (error) {
      fail('Could not persist form upload marker.', { phase: 'persist_upload_marker' }, error);
      return result('failed');
    }
    if (!marked) {
      if (deps.getDraftByUid(draft.uid)?.state === 'synchronized') return result('synchronized');
      fail('Form upload could not be started.', { phase: 'prepare_upload' });
      return result('uncertain');
    }

    const startedAt = Date.now();
    let outcome: FormUploadStatus = 'uncertain';
    let phase = 'prepare_upload';
    let status: number | undefined;
    let record: ReturnType<typeof createHttpDiagnosticsLogger> | undefined;
    try {
      const url = submitFormUrl(serverUrl);
      const body = uploadBody(marked, syncSecret, startedAt);
      phase = 'upload_request';
      record = createHttpDiagnosticsLogger(logger, 'FormsStore', 'POST', url, 'web', base);
      const controller = new AbortController();
      const timer = setTimeout(() => controller.abort(), FORM_UPLOAD_TIMEOUT_MS);
      let text: string;
      try {
        const response = await doFetch(url, { method: 'POST', body, signal: controller.signal });
        status = response.status;
        if (status < 200 || status > 299) throw new Error(`Form upload returned HTTP ${status}`);
        phase = 'read_upload_response';
        text = await response.text();
      } finally {
        clearTimeout(timer);
      }
      const answer = readUploadAnswer(text);
      record({ ...httpOutcomeFromStatus(status, answer), phase });
      if (answer.success) {
        outcome = 'synchronized';
      } else {
        fail('Server rejected form upload.', { phase: 'upload_rejected', statusCode: status });
        outcome = 'failed';
      }
    } catch (error) {
      record?.({ ...httpOutcomeFromError(error, status), phase }, error);
      fail(UNCERTAIN, { phase, ...(status === undefined ? {} : { statusCode: status }) }, error);
    }

    try {
      await deps.writeDrafts(
        profile,
        (list) =>
          list.map((held) =>
            held.uid === draft.uid
              ? { ...held, state: OUTCOME_STATE[outcome], synchronizedAt: outcome === 'synchronized' ? new Date(startedAt) : undefined }
              : held,
          ),
        true,
      );
    } catch (error) {
      fail('Could not persist form upload outcome', { phase: 'persist_upload_outcome' }, error);
    }
    return result(outcome);
  };

  const sendForm = (draft: DraftForm, form: SyncForm, allowUncertain = false, context: DiagnosticRecord = {}): Promise<FormUploadResult> => {
    const base: DiagnosticRecord = { ...context, draftUid: draft.uid, operation: 'upload_form' };
    const profile = store._currentUserProfile();
    const device = store._currentUser()?.syncDevice;
    if (!profile || !device?.syncSecret) {
      const error = new DiagnosticError('Cannot upload form without a user profile and sync credentials', { ...base, phase: 'prepare_upload' });
      logFailures([error], context);
      return Promise.reject(error);
    }
    const key = `${deps.scopeOf(profile)}:${draft.uid}`;
    const running = store._uploadFlights.get(key);
    if (running) return running;
    if (deps.getDraftByUid(draft.uid)?.state === 'synchronized') return Promise.resolve({ draftUid: draft.uid, status: 'synchronized' });

    patchState(store, { _activeUploads: store._activeUploads() + 1 });
    const flight = upload(profile, draft, device.syncSecret, device.serverUrl ?? '', allowUncertain, base)
      .then((result) => {
        logFailures(result.failures ?? [], context);
        return result;
      })
      .finally(() => {
        if (store._uploadFlights.get(key) === flight) store._uploadFlights.delete(key);
        patchState(store, { _activeUploads: store._activeUploads() - 1 });
      });
    store._uploadFlights.set(key, flight);
    return flight;
  };

  const uploadDraft = async (draft: DraftForm, context: DiagnosticRecord): Promise<readonly DiagnosticError[]> => {
    const form = deps.getFormById(draft.formId, draft.formVersion);
    if (!form) {
      throw new DiagnosticError(`Form template ${draft.formId}_${draft.formVersion} is unavailable`, {
        ...context,
        operation: 'upload_form',
        phase: 'prepare_upload',
        draftUid: draft.uid,
      });
    }
    return (await sendForm(draft, form, false, context)).failures ?? [];
  };

  return {
    _sendForm: sendForm,
    _uploadDraft: uploadDraft,

    /** The run's uploads, one after the other; the errors of every draft that did not go through. */
    async _upload(drafts: readonly DraftForm[], context: DiagnosticRecord = {}): Promise<Error[]> {
      const profile = store._currentUserProfile();
      if (!profile) return [new DiagnosticError('Cannot upload forms without a user profile', { ...context, operation: 'sync_forms', phase: 'prepare_upload' })];
      const scope = deps.scopeOf(profile);
      const errors: Error[] = [];
      for (const draft of drafts) {
        try {
          deps.assertCurrentProfile(scope);
        } catch (error) {
          errors.push(new DiagnosticError('Could not continue form uploads', { ...context, operation: 'sync_forms', phase: 'prepare_upload' }, error));
          break;
        }
        try {
          for (const failure of await uploadDraft(draft, context)) {
            const message =
              failure.diagnostic.phase === 'persist_upload_outcome' ? `Could not save upload outcome for form ${draft.uid}.` : `Could not upload form ${draft.uid}`;
            errors.push(new DiagnosticError(message, failure.diagnostic, failure.cause));
          }
        } catch (error) {
          const own = error instanceof DiagnosticError;
          errors.push(
            new DiagnosticError(
              `Could not upload form ${draft.uid}`,
              { ...context, operation: 'upload_form', phase: 'prepare_upload', draftUid: draft.uid, ...(own ? error.diagnostic : {}) },
              own ? error.cause : error,
            ),
          );
        }
      }
      return errors;
    },

    /** The page's "Submit form": saves the values as ready and uploads them, or sends a stored ready draft. */
    sendFormToServer(value: FormValue, form: SyncForm, uid?: string): Promise<FormSendResult> {
      const profile = store._currentUserProfile();
      if (!profile) return Promise.reject(new Error('Cannot send form without a user profile'));
      const key = `${deps.scopeOf(profile)}:${uid ?? `${form.id}_${form.version}`}`;
      const running = store._directFlights.get(key);
      if (running) return running;
      const flight = (async (): Promise<FormSendResult> => {
        const stored = deps.getDraftByUid(uid);
        let result: FormUploadResult;
        if (stored && stored.state !== 'draft') {
          result = await sendForm(stored, form);
        } else {
          const written = await deps.createDraft(value, form, true, uid);
          if (!written) throw new Error('Could not create form draft');
          result = await sendForm(written, form);
        }
        return { draftUid: result.draftUid, status: result.status };
      })().finally(() => {
        if (store._directFlights.get(key) === flight) store._directFlights.delete(key);
      });
      store._directFlights.set(key, flight);
      return flight;
    },

    /** "Send again" for an upload whose outcome is open, after the user has confirmed it. */
    async retryFormUpload(uid: string): Promise<FormSendResult> {
      const draft = deps.getDraftByUid(uid);
      const form = draft && deps.getFormById(draft.formId, draft.formVersion);
      if (!draft || !form || draft.state !== 'uploadUncertain') throw new Error('Only uncertain uploads can be retried manually');
      const result = await sendForm(draft, form, true);
      return { draftUid: result.draftUid, status: result.status };
    },
  };
}
