import { describe, expect, it, vi } from 'vitest';

import { DiagnosticError } from '../../core/diagnostics/diagnostic-error';
import type { ServerCall } from '../../sync/testing/sync-test-bed';
import type { DraftForm } from '../forms.model';
import { ANN, BOB, type FormsBed, draft, key, known, served, setUpForms } from '../testing/forms-test-bed';

const publishing = (bed: FormsBed, pairs: { id: number | string; version: number | string }[], forms: object[]) => {
  bed.server
    .answer('formclientsync/getPublishedForms', { success: true, result: { publishedFormsIdVersion: pairs } })
    .answer('formclientsync/downloadForms', (call: ServerCall) => {
      const asked: unknown[] = JSON.parse(call.fields.find(([name]) => name === 'formsIds')![1]);
      return { success: true, result: { forms: forms.filter((form) => asked.includes((form as { id: number | string }).id)) } };
    });
};

const errorsOf = async (promise: Promise<unknown>) => {
  const error = await promise.then(
    () => undefined,
    (thrown: unknown) => thrown,
  );
  expect(error).toBeInstanceOf(AggregateError);
  expect((error as AggregateError).message).toBe('Error synchronizing forms');
  return (error as AggregateError).errors.map((member: DiagnosticError) => [member.message, member.diagnostic.phase, member.cause instanceof Error ? member.cause.message : undefined]);
};

const states = (list: unknown) => (list as DraftForm[]).map((d) => `${d.uid}:${d.state}`);

describe('FormsStore load', () => {
  it('turns a stored "uploading" draft uncertain and keys the definitions by id and version', async () => {
    const { store } = await setUpForms({
      [key(ANN, 'draftForms')]: [draft('a', 'uploading'), draft('b', 'readyToSync')],
      [key(ANN, 'forms')]: [known(1, 1), known(1, 2, { name: 'Alpha' }), known(2, 1, { deletedAt: new Date() })],
    });

    expect(states(store.draftForms())).toEqual(['a:uploadUncertain', 'b:readyToSync']);
    expect(store.uncertainForms().map((d) => d.uid)).toEqual(['a']);
    expect(Object.keys(store.formsMap())).toEqual(['1_1', '1_2', '2_1']);
    expect(store.forms().map((f) => `${f.name} v${f.version}`)).toEqual(['Alpha v2', 'Form 1 v1']);
    expect(store.getFormById(2, 1)?.id).toBe(2);
    expect([store.getFormById(0, 1), store.getFormById(1, 0), store.getFormById('', 1)]).toEqual([undefined, undefined, undefined]);
  });

  it.each([
    { name: 'forms', value: { not: 'a list' } },
    { name: 'draftForms', value: 'text' },
    { name: 'draftForms', value: [{ uid: 'x' }] },
  ] as const)('a stored "$name" that is no list of records fails the load and stays as it is', async ({ name, value }) => {
    const bed = await setUpForms({ [key(ANN, name)]: value });

    expect([bed.store.error(), bed.store.initialized()]).toEqual(['Could not initialize forms', true]);
    expect(bed.logger.texts('error')).toEqual(['FormsStore: Could not initialize forms']);
    expect(bed.stored(name)).toEqual(value);
  });

  it('refuses draft writes and the synchronisation after a failed load, so nothing is written over', async () => {
    const bed = await setUpForms({ [key(ANN, 'draftForms')]: { broken: true } });

    await expect(bed.store.createDraft({ g_name: 'x' }, known(1, 1))).rejects.toThrow('Could not initialize forms');
    expect(await errorsOf(bed.store.syncForms())).toEqual([['Could not initialize forms', 'load_forms', undefined]]);
    expect(bed.stored('draftForms')).toEqual({ broken: true });
    expect(bed.server.calls).toEqual([]);
  });

  it('empties both collections without a user and loads the next user\'s own', async () => {
    const bed = await setUpForms({
      [key(ANN, 'draftForms')]: [draft('a', 'draft')],
      [key(BOB, 'draftForms')]: [draft('b', 'draft')],
      [key(BOB, 'forms')]: [known(5, 1)],
    });
    bed.switchTo(null);
    await vi.waitFor(() => expect(bed.store.callState()).toBe('loaded'));
    expect([bed.store.draftForms(), bed.store.formsMap()]).toEqual([[], {}]);

    bed.switchTo(BOB);
    await vi.waitFor(() => expect(bed.store.allDrafts().map((d) => d.uid)).toEqual(['b']));
    expect(Object.keys(bed.store.knownForms())).toEqual(['5_1']);
  });

  it('shows nothing of the former user while the next one loads', async () => {
    const bed = await setUpForms({ [key(ANN, 'draftForms')]: [draft('a', 'draft')] });
    bed.kv.failingReads.set(key(BOB, 'draftForms'), new Error('slow'));
    bed.user.set(BOB);
    bed.profile.set({ userId: BOB.id, customerId: 3 });

    expect(bed.store.allDrafts()).toEqual([]);
  });
});

describe('FormsStore drafts', () => {
  const form = known(1, 1);

  it('writes a new draft at the end with a fresh uid and a copy of the values', async () => {
    const bed = await setUpForms({ [key(ANN, 'draftForms')]: [draft('a', 'draft')] });
    const value = { g_name: 'Ann', nested: { list: [1] } };

    const written = await bed.store.createDraft(value, form);
    value.nested.list.push(2);

    expect(written).toMatchObject({ state: 'draft', formId: 1, formVersion: 1, name: 'Form 1', formData: { g_name: 'Ann', nested: { list: [1] } } });
    expect(written!.uid).toMatch(/^[0-9a-f-]{36}$/);
    expect(states(bed.stored('draftForms'))).toEqual(['a:draft', `${written!.uid}:draft`]);
  });

  it('keeps uid and place on a save, keeps uid and moves to the end when marked ready', async () => {
    const bed = await setUpForms({ [key(ANN, 'draftForms')]: [draft('a', 'draft'), draft('b', 'draft')] });

    await bed.store.updateDraft({ ...draft('a', 'draft'), formData: { g_name: 'saved' } });
    expect(states(bed.stored('draftForms'))).toEqual(['a:draft', 'b:draft']);
    const created = (bed.stored('draftForms') as DraftForm[])[0].createdAt;

    await bed.store.createDraft({ g_name: 'ready' }, form, true, 'a');
    const list = bed.stored('draftForms') as DraftForm[];
    expect(states(list)).toEqual(['b:draft', 'a:readyToSync']);
    expect([list[1].formData, list[1].createdAt]).toEqual([{ g_name: 'ready' }, created]);
  });

  it.each([
    { state: 'draft', create: null, update: null, remove: null },
    { state: 'readyToSync', create: 'Cannot overwrite a submitted or uncertain form', update: 'Cannot edit a submitted or queued form', remove: 'Only drafts can be deleted' },
    { state: 'uploadUncertain', create: 'Cannot overwrite a submitted or uncertain form', update: 'Cannot edit a submitted or queued form', remove: 'Only drafts can be deleted' },
    { state: 'synchronized', create: 'Cannot overwrite a submitted or uncertain form', update: 'Cannot edit a submitted or queued form', remove: 'Only drafts can be deleted' },
  ] as const)('a stored draft in $state: create $create, update $update, remove $remove', async ({ state, create, update, remove }) => {
    const bed = await setUpForms({ [key(ANN, 'draftForms')]: [draft('a', state)] });
    const outcome = (promise: Promise<unknown>) => promise.then(() => null, (error: Error) => error.message);
    const before = structuredClone(bed.stored('draftForms'));
    const tries = [
      await outcome(bed.store.createDraft({}, form, false, 'a')),
      await outcome(bed.store.updateDraft({ ...draft('a', 'draft') })),
      await outcome(bed.store.removeDraft('a')),
    ];
    if (state !== 'draft') expect(bed.stored('draftForms')).toEqual(before);
    expect(tries).toEqual([create, update, remove]);
  });

  it('refuses an update to another state than draft or ready', async () => {
    const bed = await setUpForms({ [key(ANN, 'draftForms')]: [draft('a', 'draft')] });

    await expect(bed.store.updateDraft(draft('a', 'synchronized'))).rejects.toThrow('Invalid draft update state');
  });

  it('logs and changes nothing for a missing draft or a missing user', async () => {
    const bed = await setUpForms({ [key(ANN, 'draftForms')]: [draft('a', 'draft')] });

    await bed.store.updateDraft(draft('zz', 'draft'));
    await bed.store.removeDraft('zz');
    bed.switchTo(null);
    expect(await bed.store.createDraft({}, form)).toBeUndefined();
    await bed.store.removeDraft('a');
    await expect(bed.store.updateDraft(draft('a', 'draft'))).rejects.toThrow('Cannot update draft without a user profile');

    expect(bed.logger.texts('warn')).toEqual(['FormsStore: Could not update draft zz. Draft does not exist.', 'FormsStore: Could not remove draft zz. Draft does not exist.']);
    expect(bed.logger.texts('error')).toEqual([
      'FormsStore: Could not create draft for form 1 (form version: 1). No user profile available.',
      'FormsStore: Could not remove draft a. No user profile available.',
    ]);
    expect(states(bed.stored('draftForms'))).toEqual(['a:draft']);
  });

  it('keeps memory and storage when a write fails', async () => {
    const bed = await setUpForms({ [key(ANN, 'draftForms')]: [draft('a', 'draft')] });
    bed.kv.failingKeys.set(key(ANN, 'draftForms'), new Error('QuotaExceededError'));

    await expect(bed.store.createDraft({}, form)).rejects.toThrow('QuotaExceededError');

    expect(states(bed.store.draftForms())).toEqual(['a:draft']);
  });

  it('groups the drafts of each form for filling, leaving out those whose definition is missing', async () => {
    const { store } = await setUpForms({
      [key(ANN, 'forms')]: [known(1, 1), known(1, 2, { name: 'Form 1 new' })],
      [key(ANN, 'draftForms')]: [
        draft('a', 'synchronized', { synchronizedAt: new Date(5) }),
        draft('b', 'draft', { formVersion: 2, createdAt: new Date(6) }),
        draft('c', 'draft', { formVersion: 9 }),
        draft('d', 'synchronized', { createdAt: new Date(7) }),
      ],
    });

    expect([...store.formFillSelectionDataGroupsMap().values()]).toEqual([
      {
        formId: 1,
        name: 'Form 1',
        items: [
          { draftUid: 'a', savedAt: new Date(5), formVersion: 1, formState: 'synchronized' },
          { draftUid: 'b', savedAt: new Date(6), formVersion: 2, formState: 'draft' },
          { draftUid: 'd', savedAt: new Date(7), formVersion: 1, formState: 'synchronized' },
        ],
      },
    ]);
  });
});

describe('FormsStore syncForms', () => {
  it('follows the published list through new, second, withdrawn and returning versions', async () => {
    const bed = await setUpForms();
    const server = [served(1, 1), served(1, 2), served(2, 1, 'Zulu')];
    const formsIds = () => bed.server.calls.filter((c) => c.action === 'formclientsync/downloadForms').map((c) => c.fields.find(([n]) => n === 'formsIds')![1]);
    const steps: [string, string[]][] = [];
    const step = async (label: string, pairs: { id: number; version: number }[]) => {
      publishing(bed, pairs, server);
      await bed.store.syncForms();
      steps.push([label, bed.store.forms().map((f) => `${f.id}_${f.version}`)]);
    };

    await step('v1', [{ id: 1, version: 1 }]);
    await step('v1 and v2', [{ id: 1, version: 1 }, { id: 1, version: 2 }, { id: 2, version: 1 }]);
    await step('v1 withdrawn', [{ id: 1, version: 2 }, { id: 2, version: 1 }]);
    const withdrawn = bed.store.getFormById(1, 1);
    await step('v1 back', [{ id: 1, version: 1 }, { id: 1, version: 2 }]);

    expect(steps).toEqual([
      ['v1', ['1_1']],
      ['v1 and v2', ['1_1', '1_2', '2_1']],
      ['v1 withdrawn', ['1_2', '2_1']],
      ['v1 back', ['1_1', '1_2']],
    ]);
    // The server returns every version of an id: the first run stores 1_2 withdrawn, the second restores it.
    expect(formsIds()).toEqual(['[1]', '[2]', '[]', '[]']);
    expect([withdrawn?.state, withdrawn?.deletedAt instanceof Date]).toEqual(['deleted', true]);
    expect(bed.store.getFormById(1, 1)).toMatchObject({ state: 'published', deletedAt: undefined });
    expect(bed.store.getFormById(1, 1)!.formData.groups[0].fields[0].uniqueIdentifier).toBe('g_name');
    expect((bed.stored('forms') as { id: number; version: number; state: string }[]).map((f) => `${f.id}_${f.version}:${f.state}`)).toEqual([
      '1_1:published',
      '1_2:published',
      '2_1:deleted',
    ]);
    expect(bed.server.calls[0].fields).toEqual([
      ['syncSecret', 'secret-ann'],
      ['deviceIdCode', 'device-1'],
    ]);
    expect(bed.server.calls[0].context).toBeUndefined();
  });

  it.each([
    {
      name: 'a failing list',
      list: () => Promise.reject(new Error('HTTP 500 Internal Server Error')),
      download: { success: true, result: { forms: [] } },
      errors: [
        ['Could not retrieve published forms', 'load_published_forms', 'HTTP 500 Internal Server Error'],
        ['Could not download forms', 'download_forms', 'Cannot download forms without a published form list'],
      ],
    },
    {
      name: 'a list refused',
      list: { success: false },
      download: { success: true, result: { forms: [] } },
      errors: [
        ['Could not retrieve published forms', 'load_published_forms', 'Failed to retrieve published forms from server'],
        ['Could not download forms', 'download_forms', 'Cannot download forms without a published form list'],
      ],
    },
    ...[
      ...[undefined, null, '', {}, [], true].flatMap((bad) => [
        { name: `a pair whose id is ${JSON.stringify(bad) ?? 'missing'}`, list: { success: true, result: { publishedFormsIdVersion: [{ id: 1, version: 1 }, { version: 1, ...(bad === undefined ? {} : { id: bad }) }] } } },
        { name: `a pair whose version is ${JSON.stringify(bad) ?? 'missing'}`, list: { success: true, result: { publishedFormsIdVersion: [{ id: 1, version: 1 }, { id: 2, ...(bad === undefined ? {} : { version: bad }) }] } } },
      ]),
      { name: 'a list holding null', list: { success: true, result: { publishedFormsIdVersion: [{ id: 1, version: 1 }, null] } } },
      { name: 'a text as list', list: { success: true, result: 'ok' } },
      { name: 'a list reply that is a list', list: [{ id: 1, version: 1 }] },
    ].map(({ name, list }) => ({
      name,
      list,
      download: { success: true, result: { forms: [] } },
      errors: [
        ['Could not retrieve published forms', 'load_published_forms', 'Failed to retrieve published forms from server'],
        ['Could not download forms', 'download_forms', 'Cannot download forms without a published form list'],
      ],
    })),
    {
      name: 'a list answered with an HTML page',
      list: () => Promise.reject(new SyntaxError(`Unexpected token '<', "<html>" is not valid JSON`)),
      download: { success: true, result: { forms: [] } },
      errors: [
        ['Could not retrieve published forms', 'load_published_forms', expect.stringContaining('not valid JSON')],
        ['Could not download forms', 'download_forms', 'Cannot download forms without a published form list'],
      ],
    },
    ...[{ version: '' }, { version: null }, { id: {} }, { id: false }].map((bad) => ({
      name: `a download with ${JSON.stringify(bad)}`,
      list: { success: true, result: { publishedFormsIdVersion: [{ id: 1, version: 1 }, { id: 3, version: 1 }] } },
      download: { success: true, result: { forms: [served(3, 1, 'Good'), { ...served(3, 1), ...bad }] } },
      errors: [['Could not download forms', 'download_forms', 'Failed to download forms from server']],
    })),
    {
      name: 'a layout that is no JSON',
      list: { success: true, result: { publishedFormsIdVersion: [{ id: 1, version: 1 }, { id: 3, version: 1 }] } },
      download: { success: true, result: { forms: [served(3, 1, 'Good'), { ...served(3, 1), version: 2, formData: '{"groups": [' }] } },
      errors: [['Could not download forms', 'download_forms', expect.stringContaining('JSON')]],
    },
    {
      name: 'a download refused',
      list: { success: true, result: { publishedFormsIdVersion: [{ id: 1, version: 1 }] } },
      download: { success: false },
      errors: [['Could not download forms', 'download_forms', 'Failed to download forms from server']],
    },
  ])('$name: the errors in the aggregate, the stored definitions and drafts as they were', async ({ list, download, errors }) => {
    const bed = await setUpForms({ [key(ANN, 'forms')]: [known(1, 1)], [key(ANN, 'draftForms')]: [draft('a', 'draft')] });
    bed.server.answer('formclientsync/getPublishedForms', list).answer('formclientsync/downloadForms', download);
    const stored = structuredClone(bed.stored('forms'));

    expect(await errorsOf(bed.store.syncForms({ syncRunId: 'run-1', task: 'FormSyncSynchronizationTask' }))).toEqual(errors);

    expect(bed.stored('forms')).toEqual(stored);
    expect(Object.keys(bed.store.formsMap())).toEqual(['1_1']);
    expect(states(bed.stored('draftForms'))).toEqual(['a:draft']);
    expect(bed.store.error()).toBe('Error synchronizing forms');
    expect(bed.logger.texts('error')).toEqual(['FormsStore: Error synchronizing forms']);
  });

  it.each([
    { name: 'numbers', id: 101, version: 2 },
    { name: 'a text id and a decimal text version', id: 'F-12', version: '1.2' },
    { name: 'a UUID and a number', id: '3f2c9a4e-8b1d-4c2a-9e7f-5a6b7c8d9e0f', version: 3 },
    { name: 'a decimal number as version', id: 7, version: 1.5 },
    { name: 'digits in texts', id: '12', version: '1' },
  ])('keeps ids and versions as the server sends them, $name, in their own type from the list to the upload', async ({ id, version }) => {
    const bed = await setUpForms();
    publishing(bed, [{ id, version }], [served(id, version, 'Given')]);

    await bed.store.syncForms();
    await bed.store.sendFormToServer({ g_name: 'Ann' }, bed.store.getFormById(id, version)!);

    const asked = bed.server.calls.find((call) => call.action === 'formclientsync/downloadForms')!.fields.find(([name]) => name === 'formsIds')![1];
    const [stored] = bed.stored('forms') as { id: unknown; version: unknown }[];
    const body = bed.fetch.calls[0].init.body as FormData;
    const { meta } = JSON.parse(await (body.get('form') as File).text());
    expect([asked, stored.id, stored.version, meta.formId, meta.formVersion, body.get('formId')]).toStrictEqual([JSON.stringify([id]), id, version, id, version, String(id)]);
    expect(bed.store.forms().map((form) => form.name)).toEqual(['Given']);
    expect(states(bed.stored('draftForms'))).toEqual([expect.stringMatching(/:synchronized$/)]);
  });

  it('stops the run where another user became current and stores nothing for the former one in memory', async () => {
    const bed = await setUpForms({ [key(BOB, 'forms')]: [known(9, 1)] });
    bed.server.answer('formclientsync/getPublishedForms', () => {
      bed.switchTo(BOB);
      return { success: true, result: { publishedFormsIdVersion: [{ id: 1, version: 1 }] } };
    });
    bed.server.answer('formclientsync/downloadForms', { success: true, result: { forms: [served(1, 1)] } });

    const errors = await errorsOf(bed.store.syncForms());

    expect(errors).toEqual([
      ['Could not retrieve published forms', 'load_published_forms', 'User profile changed during form sync'],
      ['Could not download forms', 'download_forms', 'Cannot download forms without a published form list'],
    ]);
    expect(bed.server.actions()).toEqual(['formclientsync/getPublishedForms']);
    await vi.waitFor(() => expect(Object.keys(bed.store.knownForms())).toEqual(['9_1']));
    expect(bed.stored('forms')).toBeUndefined();
  });

  it('brings the definitions up to date from its own user\u2019s while another user\u2019s are still in memory', async () => {
    const bed = await setUpForms({ [key(ANN, 'forms')]: [known(1, 1)], [key(BOB, 'forms')]: [known(9, 1)] });
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (release = resolve));
    bed.server.answer('formclientsync/getPublishedForms', async () => {
      // Bob signs in and out again before the reply; Ann's definitions take a while to read.
      bed.switchTo(BOB);
      await vi.waitFor(() => expect(Object.keys(bed.store.knownForms())).toEqual(['9_1']));
      const get = bed.kv.get.bind(bed.kv);
      bed.kv.get = async (name: string) => {
        if (name === key(ANN, 'forms')) await held;
        return get(name);
      };
      bed.switchTo(ANN);
      return { success: true, result: { publishedFormsIdVersion: [{ id: 1, version: 1 }, { id: 2, version: 1 }] } };
    });
    bed.server.answer('formclientsync/downloadForms', { success: true, result: { forms: [served(2, 1)] } });

    const syncing = bed.store.syncForms();
    await new Promise((resolve) => setTimeout(resolve, 50));
    release();
    await syncing;

    expect((bed.stored('forms') as { id: number; version: number }[]).map((form) => `${form.id}_${form.version}`).sort()).toEqual(['1_1', '2_1']);
    expect(bed.stored('forms', BOB)).toEqual([known(9, 1)]);
    await vi.waitFor(() => expect(Object.keys(bed.store.knownForms()).sort()).toEqual(['1_1', '2_1']));
  });

  it('runs once per scope: a second call gets the running promise, another user runs apart', async () => {
    const bed = await setUpForms();
    const answers: (() => void)[] = [];
    bed.server.answer('formclientsync/getPublishedForms', () => new Promise((done) => answers.push(() => done({ success: true, result: { publishedFormsIdVersion: [] } }))));
    bed.server.answer('formclientsync/downloadForms', { success: true, result: { forms: [] } });

    const first = bed.store.syncForms();
    const second = bed.store.syncForms();
    expect(second).toBe(first);
    expect(bed.store.formsBusy()).toBe(true);
    await vi.waitFor(() => expect(bed.server.calls.length).toBe(1));
    bed.switchTo(BOB);
    await vi.waitFor(() => expect(bed.store.callState()).toBe('loaded'));
    const other = bed.store.syncForms();
    expect(other).not.toBe(first);
    await vi.waitFor(() => expect(bed.server.calls.length).toBe(2));
    answers.forEach((answer) => answer());
    await other.catch(() => undefined);
    await first.catch(() => undefined);

    expect(bed.store.formsBusy()).toBe(false);
  });

  it('uploads the ready drafts first, one after the other, and leaves uncertain ones alone', async () => {
    const bed = await setUpForms({
      [key(ANN, 'forms')]: [known(1, 1)],
      [key(ANN, 'draftForms')]: [draft('a', 'readyToSync'), draft('u', 'uploadUncertain'), draft('b', 'readyToSync'), draft('x', 'readyToSync', { formVersion: 4 })],
    });
    publishing(bed, [{ id: 1, version: 1 }], []);

    const errors = await errorsOf(bed.store.syncForms({ syncRunId: 'r', task: 'T' }));

    expect(bed.fetch.calls.length).toBe(2);
    expect(states(bed.stored('draftForms'))).toEqual(['a:synchronized', 'u:uploadUncertain', 'b:synchronized', 'x:readyToSync']);
    expect(errors).toEqual([['Could not upload form x', 'prepare_upload', undefined]]);
    expect(bed.logger.texts('error')).toEqual(['FormsStore: Error synchronizing forms']);
  });

  it('loses no save that interleaves with an upload\'s marker and outcome', async () => {
    const bed = await setUpForms({ [key(ANN, 'forms')]: [known(1, 1)], [key(ANN, 'draftForms')]: [draft('a', 'readyToSync')] });
    bed.fetch.hold();

    const upload = bed.store.sendFormToServer({}, known(1, 1), 'a');
    await vi.waitFor(() => expect(bed.fetch.calls.length).toBe(1));
    const saves = [bed.store.createDraft({ g_name: 'one' }, known(1, 1)), bed.store.createDraft({ g_name: 'two' }, known(1, 1))];
    bed.fetch.release(new Response('{"success":true}'));
    await Promise.all([upload, ...saves]);
    const third = await bed.store.createDraft({ g_name: 'three' }, known(1, 1));

    const list = bed.stored('draftForms') as DraftForm[];
    expect(list.map((d) => d.state)).toEqual(['synchronized', 'draft', 'draft', 'draft']);
    expect(list.map((d) => d.formData['g_name'])).toEqual(['a', 'one', 'two', 'three']);
    expect(bed.store.draftForms()).toEqual(list);
    expect(third).toBeDefined();
  });

  it('sends the download with formsIds "[]" when nothing is new and stores "forms"', async () => {
    const bed = await setUpForms({ [key(ANN, 'forms')]: [known(1, 1)] });
    publishing(bed, [{ id: 1, version: 1 }], []);

    await bed.store.syncForms();

    expect(bed.server.calls[1].fields).toEqual([
      ['syncSecret', 'secret-ann'],
      ['deviceIdCode', 'device-1'],
      ['formsIds', '[]'],
    ]);
    expect(bed.stored('forms')).toEqual([known(1, 1)]);
  });

  it('rejects at once without a user', async () => {
    const bed = await setUpForms();
    bed.switchTo(null);

    await expect(bed.store.syncForms()).rejects.toThrow('Cannot synchronize forms without a user profile');
  });
});
