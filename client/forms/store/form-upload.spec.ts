import { describe, expect, it, vi } from 'vitest';

import type { DraftForm } from '../forms.model';
import { ANN, draft, key, known, ok, setUpForms } from '../testing/forms-test-bed';
import { uploadFileName } from './form-upload-wire';

const form = known(1, 1);
const ready = (extra: Partial<DraftForm> = {}) => ({ [key(ANN, 'forms')]: [form], [key(ANN, 'draftForms')]: [draft('a', 'readyToSync', extra)] });
const stateOf = (list: unknown, uid = 'a') => (list as DraftForm[]).find((d) => d.uid === uid);

describe('form upload outcomes', () => {
  it.each([
    { name: 'accepted', answer: () => ok({ success: true }), status: 'synchronized', state: 'synchronized', failure: undefined },
    { name: 'rejected', answer: () => ok({ success: false }), status: 'failed', state: 'readyToSync', failure: ['Server rejected form upload.', 'upload_rejected', 200, 'application_error'] },
    { name: 'HTTP 500', answer: () => ok('oops', 500), status: 'uncertain', state: 'uploadUncertain', failure: ['Form upload outcome is uncertain; automatic retry is disabled', 'upload_request', 500, 'http_error'] },
    { name: 'a body that is no JSON', answer: () => ok('<html>'), status: 'uncertain', state: 'uploadUncertain', failure: ['Form upload outcome is uncertain; automatic retry is disabled', 'read_upload_response', 200, 'error'] },
    { name: '"success" as text', answer: () => ok({ success: 'true' }), status: 'uncertain', state: 'uploadUncertain', failure: ['Form upload outcome is uncertain; automatic retry is disabled', 'read_upload_response', 200, 'error'] },
    { name: 'a JSON list', answer: () => ok([true]), status: 'uncertain', state: 'uploadUncertain', failure: ['Form upload outcome is uncertain; automatic retry is disabled', 'read_upload_response', 200, 'error'] },
    { name: 'no answer', answer: () => Promise.reject(new TypeError('Load failed')), status: 'uncertain', state: 'uploadUncertain', failure: ['Form upload outcome is uncertain; automatic retry is disabled', 'upload_request', undefined, 'network_error'] },
  ])('$name: $status, draft $state', async ({ answer, status, state, failure }) => {
    const bed = await setUpForms(ready());
    bed.fetch.answer = answer;

    const result = await bed.store.sendFormToServer({ ignored: true }, form, 'a');

    expect(result).toEqual({ draftUid: 'a', status });
    const stored = stateOf(bed.stored('draftForms'))!;
    expect(stored.state).toBe(state);
    expect(stored.formData).toEqual({ g_name: 'a' });
    expect(stored.synchronizedAt instanceof Date).toBe(state === 'synchronized');
    const errors = bed.logger.entries.filter((e) => e.level === 'error');
    const http = bed.logger.http.map((entry) => [entry.context, entry.fields['outcome'], entry.fields['transport'], entry.fields['endpoint'], entry.fields['draftUid']]);
    expect(http).toEqual([['FormsStore', failure?.[3] ?? 'success', 'web', 'formclientsync/submitForm', 'a']]);
    if (!failure) {
      expect(errors).toEqual([]);
      return;
    }
    const [message, phase, statusCode] = failure;
    expect(errors.map((e) => [e.text, (e.data as Record<string, unknown>)['phase'], (e.data as Record<string, unknown>)['statusCode'], (e.data as Record<string, unknown>)['outcome']])).toEqual([
      [message, phase, statusCode, 'error'],
    ]);
  });

  it('sends an uncertain draft only through "Send again", with its stored values', async () => {
    const bed = await setUpForms({ [key(ANN, 'forms')]: [form], [key(ANN, 'draftForms')]: [draft('a', 'uploadUncertain'), draft('r', 'readyToSync', { formVersion: 7 })] });

    expect(await bed.store.sendFormToServer({}, form, 'a')).toEqual({ draftUid: 'a', status: 'uncertain' });
    expect(bed.fetch.calls).toEqual([]);
    await expect(bed.store.retryFormUpload('r')).rejects.toThrow('Only uncertain uploads can be retried manually');
    await expect(bed.store.retryFormUpload('nope')).rejects.toThrow('Only uncertain uploads can be retried manually');

    expect(await bed.store.retryFormUpload('a')).toEqual({ draftUid: 'a', status: 'synchronized' });
    expect(bed.fetch.calls.length).toBe(1);
  });

  it('gives a send during the run\'s upload of that draft the running upload: one request', async () => {
    const bed = await setUpForms(ready());
    bed.server
      .answer('formclientsync/getPublishedForms', { success: true, result: { publishedFormsIdVersion: [{ id: 1, version: 1 }] } })
      .answer('formclientsync/downloadForms', { success: true, result: { forms: [] } });
    bed.fetch.hold();

    const run = bed.store.syncForms({ syncRunId: 'run-1', task: 'FormSyncSynchronizationTask' });
    await vi.waitFor(() => expect(bed.fetch.calls.length).toBe(1));
    expect(bed.store.formsBusy()).toBe(true);
    const send = bed.store.sendFormToServer({}, form, 'a');
    bed.fetch.release(ok({ success: true }));

    expect(await send).toEqual({ draftUid: 'a', status: 'synchronized' });
    await run;
    expect(bed.fetch.calls.length).toBe(1);
    expect(bed.store.formsBusy()).toBe(false);
  });

  it('leaves the logging of a run\'s upload failures to the run', async () => {
    const bed = await setUpForms(ready());
    bed.server
      .answer('formclientsync/getPublishedForms', { success: true, result: { publishedFormsIdVersion: [{ id: 1, version: 1 }] } })
      .answer('formclientsync/downloadForms', { success: true, result: { forms: [] } });
    bed.fetch.answer = () => ok({ success: false });

    const error = (await bed.store.syncForms({ syncRunId: 'run-1', task: 'T' }).catch((e: unknown) => e)) as AggregateError;

    expect(error.errors.map((e) => [e.message, e.diagnostic])).toEqual([
      ['Could not upload form a', { syncRunId: 'run-1', task: 'T', draftUid: 'a', operation: 'upload_form', phase: 'upload_rejected', statusCode: 200 }],
    ]);
    expect(bed.logger.texts('error')).toEqual(['FormsStore: Error synchronizing forms']);
    // Refused: the next run sends it again.
    expect(stateOf(bed.stored('draftForms'))!.state).toBe('readyToSync');
  });

  it('sends multipart parts form, formId and syncSecret with the UTC file name and no headers of its own', async () => {
    const bed = await setUpForms(ready({ formData: { g_name: 'Ann', g_sig: 'data:image/png;base64,AAA=', g_n: 5 }, formId: 1, formVersion: 1 }));
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(Date.UTC(2026, 2, 29, 17, 8, 29, 123)));
    try {

      await bed.store.sendFormToServer({}, form, 'a');

      const [{ url, init }] = bed.fetch.calls;
      expect([url, init.method, init.headers]).toEqual(['https://sync.tamor-sync.test/capsules/syncmanager/backend/formclientsync/submitForm', 'POST', undefined]);
      const body = init.body as FormData;
      expect([...body.keys()]).toEqual(['form', 'formId', 'syncSecret']);
      const file = body.get('form') as File;
      expect([file.name, file.type, body.get('formId'), body.get('syncSecret')]).toEqual(['1_2026-03-29T17-08-29-123Z.json', 'application/json', '1', 'secret-ann']);
      expect(await file.text()).toBe(
        `{"meta":{"savedAt":${Math.floor(Date.UTC(2026, 2, 29, 17, 8, 29) / 1000)},"formId":1,"formVersion":1},"data":{"g_name":"Ann","g_sig":"data:image/png;base64,AAA=","g_n":5}}`,
      );
      expect(JSON.stringify(bed.logger.http)).not.toContain('secret-ann');
      expect(stateOf(bed.stored('draftForms'))!.synchronizedAt).toEqual(new Date(Date.UTC(2026, 2, 29, 17, 8, 29, 123)));
    } finally {
      vi.useRealTimers();
    }
  });

  it('names the file by the UTC time whatever the zone', () => {
    expect(uploadFileName(3, Date.UTC(2026, 0, 1, 23, 30, 0, 5))).toBe('3_2026-01-01T23-30-00-005Z.json');
  });

  it('keeps the outcome on screen when its write fails; the next load makes it uncertain', async () => {
    const bed = await setUpForms(ready());
    bed.fetch.answer = () => {
      bed.kv.failingKeys.set(key(ANN, 'draftForms'), new Error('QuotaExceededError'));
      return ok({ success: true });
    };

    expect(await bed.store.sendFormToServer({}, form, 'a')).toEqual({ draftUid: 'a', status: 'synchronized' });

    expect(bed.store.getDraftByUid('a')!.state).toBe('synchronized');
    expect(stateOf(bed.stored('draftForms'))!.state).toBe('uploading');
    expect(bed.logger.texts('error')).toEqual(['FormsStore: Could not persist form upload outcome']);
  });

  it('sends nothing when the marker cannot be stored', async () => {
    const bed = await setUpForms(ready());
    bed.kv.failingKeys.set(key(ANN, 'draftForms'), new Error('QuotaExceededError'));

    expect(await bed.store.sendFormToServer({}, form, 'a')).toEqual({ draftUid: 'a', status: 'failed' });
    expect(bed.fetch.calls).toEqual([]);
    expect(bed.logger.texts('error')).toEqual(['FormsStore: Could not persist form upload marker.']);
  });

  it('gives up on a submit that does not answer within 120 s: canceled, uncertain', async () => {
    const bed = await setUpForms(ready());
    vi.useFakeTimers();
    try {
      bed.fetch.hold();
      const send = bed.store.sendFormToServer({}, form, 'a');
      await vi.waitFor(() => expect(bed.fetch.calls.length).toBe(1));
      // The poll above moved the clock by less than a second.
      await vi.advanceTimersByTimeAsync(118_900);
      expect(bed.store.formsBusy()).toBe(true);
      await vi.advanceTimersByTimeAsync(1_100);

      expect(await send).toEqual({ draftUid: 'a', status: 'uncertain' });
      expect(bed.logger.http.map((e) => e.fields['outcome'])).toEqual(['canceled']);
      expect(bed.store.getDraftByUid('a')!.state).toBe('uploadUncertain');
    } finally {
      vi.useRealTimers();
    }
  });

  it('writes a fresh form as ready and uploads it; without credentials it rejects', async () => {
    const bed = await setUpForms({ [key(ANN, 'forms')]: [form] });

    const result = await bed.store.sendFormToServer({ g_name: 'new' }, form);
    expect(result.status).toBe('synchronized');
    expect(stateOf(bed.stored('draftForms'), result.draftUid)).toMatchObject({ state: 'synchronized', formData: { g_name: 'new' } });

    bed.user.set({ id: ANN.id });
    await expect(bed.store.sendFormToServer({ g_name: 'x' }, form)).rejects.toThrow('Cannot upload form without a user profile and sync credentials');
  });
});
