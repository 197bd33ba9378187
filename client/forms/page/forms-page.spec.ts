import { TestBed } from '@angular/core/testing';
import { AlertController, ModalController } from '../../core/ionic/ionic';
import { describe, expect, it, vi } from 'vitest';

import { ToastService } from '../../core/dialogs/toast.service';
import type { DraftForm } from '../forms.model';
import { ANN, draft, key, known, ok, setUpForms } from '../testing/forms-test-bed';
import { type FormAction, type OpenState, actionAllowed, fittingActionCount, formActionEntries } from './form-actions';
import { FormDataService } from './form-data.service';
import { completedGroups, publishedGroups } from './form-list-items';
import { FormsViewerService } from './forms-viewer.service';

const ACTIONS: FormAction[] = ['send', 'draft', 'sync', 'fill', 'removeDraft'];

describe('form actions by the open draft', () => {
  it.each<{ state: OpenState; allowed: FormAction[]; shown: string[]; disabled: FormAction[] }>([
    { state: 'none', allowed: ['send', 'draft', 'sync', 'fill'], shown: ['formsPage.sendForm', 'formsPage.saveAsDraft', 'formsPage.readyForSync', 'formsPage.fillForm'], disabled: [] },
    { state: 'empty', allowed: ['send', 'draft', 'sync', 'fill'], shown: ['formsPage.sendForm', 'formsPage.saveAsDraft', 'formsPage.readyForSync', 'formsPage.fillForm'], disabled: [] },
    {
      state: 'draft',
      allowed: ['send', 'draft', 'sync', 'fill', 'removeDraft'],
      shown: ['formsPage.sendForm', 'formsPage.updateDraft', 'formsPage.readyForSync', 'formsPage.fillForm', 'formsPage.removeDraft'],
      disabled: [],
    },
    { state: 'readyToSync', allowed: ['send'], shown: ['formsPage.sendForm', 'formsPage.saveAsDraft', 'formsPage.readyForSync', 'formsPage.fillForm'], disabled: ['draft', 'sync', 'fill'] },
    { state: 'uploadUncertain', allowed: ['send'], shown: ['formsPage.retryUpload', 'formsPage.saveAsDraft', 'formsPage.readyForSync', 'formsPage.fillForm'], disabled: ['draft', 'sync', 'fill'] },
    { state: 'uploading', allowed: [], shown: ['formsPage.sendForm', 'formsPage.saveAsDraft', 'formsPage.readyForSync', 'formsPage.fillForm'], disabled: ['send', 'draft', 'sync', 'fill'] },
    { state: 'synchronized', allowed: [], shown: ['formsPage.sendForm', 'formsPage.saveAsDraft', 'formsPage.readyForSync', 'formsPage.fillForm'], disabled: ['send', 'draft', 'sync', 'fill'] },
  ])('$state: runs $allowed', ({ state, allowed, shown, disabled }) => {
    expect(ACTIONS.filter((action) => actionAllowed(action, state))).toEqual(allowed);
    const entries = formActionEntries(state, true, false);
    expect(entries.map((entry) => entry.titleKey)).toEqual(shown);
    expect(entries.filter((entry) => entry.disabled).map((entry) => entry.action)).toEqual(disabled);
  });

  it('disables "Ready for synchronization" while the form is invalid, and everything while busy', () => {
    expect(formActionEntries('none', false, false).filter((e) => e.disabled).map((e) => e.action)).toEqual(['sync']);
    expect(formActionEntries('draft', true, true).every((e) => e.disabled)).toBe(true);
  });

  it.each([
    { widths: [100, 100, 100], bar: 301, count: 3 },
    { widths: [100, 100, 100], bar: 300, count: 2 },
    { widths: [100, 100, 100], bar: 236, count: 1 },
    { widths: [100, 100, 100], bar: 237, count: 2 },
    { widths: [100, 100, 100], bar: 136, count: 0 },
    { widths: [100, 100, 100], bar: 137, count: 1 },
    { widths: [], bar: 0, count: 0 },
  ])('fits $count of $widths into $bar px', ({ widths, bar, count }) => {
    expect(fittingActionCount(widths, bar)).toBe(count);
  });
});

describe('list entries', () => {
  it('groups published forms by customer in the order of first occurrence, two versions apart', () => {
    const groups = publishedGroups([known(1, 1, { customer: 'B' }), known(1, 2, { customer: 'B' }), known(2, 1, { customer: 'A' })]);
    expect(groups.map((g) => [g.groupName, g.items.map((i) => `${i.uid} r${i.revision}`)])).toEqual([
      ['B', ['1_1 r1', '1_2 r2']],
      ['A', ['2_1 r1']],
    ]);
  });

  it('groups drafts by state, uploading with the uncertain ones, empty groups left out', () => {
    const groups = completedGroups([
      draft('s', 'synchronized', { synchronizedAt: new Date(9) }),
      draft('d', 'draft'),
      draft('u', 'uploading'),
      draft('x', 'uploadUncertain'),
    ]);
    expect(groups.map((g) => [g.groupName, g.items.map((i) => i.uid)])).toEqual([
      ['formsPage.formsList.draft', ['d']],
      ['formsPage.formsList.uploadUncertain', ['u', 'x']],
      ['formsPage.formsList.syncedForms', ['s']],
    ]);
    expect(groups[2].items[0].formSynchronizedAt).toEqual(new Date(9));
    expect(groups[0].items[0].formSynchronizedAt).toBeUndefined();
  });
});

/** The page's services over the real store; alerts answer with the given roles, toasts are recorded. */
async function page(initial: Record<string, unknown>, confirmRoles: string[] = []) {
  const toasts: string[][] = [];
  const alerts: { header?: string; message?: string }[] = [];
  const bed = await setUpForms(initial, {
    providers: [
      FormDataService,
      { provide: ToastService, useValue: { showSuccessMessage: async (h: string, _m?: string, d?: number) => void toasts.push(['success', h, String(d)]), showErrorMessage: async (h: string) => void toasts.push(['error', h]) } },
      {
        provide: AlertController,
        useValue: {
          create: async (options: { header?: string; message?: string }) => {
            alerts.push(options);
            return { present: async () => undefined, onDidDismiss: async () => ({ role: confirmRoles.shift() ?? 'cancel' }) };
          },
        },
      },
      { provide: ModalController, useValue: { create: vi.fn() } },
    ],
  });
  const viewer = TestBed.inject(FormsViewerService);
  const data = TestBed.inject(FormDataService);
  const open = (uid: string) => {
    const item = viewer.groupedForms().flatMap((g) => g.items).find((i) => i.uid === uid)!;
    viewer.selectFormFromItemType(item);
    TestBed.tick();
  };
  return { bed, viewer, data, toasts, alerts, open };
}

const requiredForm = known(1, 1, {
  formData: { groups: [{ name: 'G', identifier: 'g', fields: [{ identifier: 'name', uniqueIdentifier: 'g_name', type: 'textfield', label: 'Name', required: true }, { identifier: 'sig', uniqueIdentifier: 'g_sig', type: 'signaturepad', label: 'Sig' }] }] },
});

describe('forms page actions', () => {
  it('submits a valid fresh form: ready, uploaded, success toast, nothing selected, listed as synchronized', async () => {
    const { bed, viewer, data, toasts, open } = await page({ [key(ANN, 'forms')]: [requiredForm] });
    open('1_1');
    data.value.set({ g_name: 'Ann', g_sig: null });

    await data.onMenuItemAction('send');

    expect(toasts).toEqual([['success', 'formsPage.actions.sendTitle', '2000']]);
    expect(viewer.currentSelection()).toBeNull();
    expect(bed.store.syncedForms().map((d) => d.formData)).toEqual([{ g_name: 'Ann', g_sig: null }]);
  });

  it('sends nothing for an invalid form and marks its fields touched', async () => {
    const { bed, data, toasts, open } = await page({ [key(ANN, 'forms')]: [requiredForm] });
    open('1_1');

    await data.onMenuItemAction('send');

    expect([bed.fetch.calls.length, toasts]).toEqual([0, []]);
    expect((data.formViewerData().formData as unknown as Record<string, () => { touched(): boolean }>)['g_name']().touched()).toBe(true);
  });

  it.each([
    { name: 'uncertain', answer: () => ok('no', 500), toast: ['error', 'formsPage.actions.uncertainTitle'], group: 'formsPage.formsList.uploadUncertain' },
    { name: 'refused', answer: () => ok({ success: false }), toast: ['error', 'formsPage.actions.failedTitle'], group: 'formsPage.formsList.readyToSync' },
  ])('an upload that ends $name selects the draft in the Completed tab', async ({ answer, toast, group }) => {
    const { bed, viewer, data, toasts, open } = await page({ [key(ANN, 'forms')]: [requiredForm] });
    bed.fetch.answer = answer;
    open('1_1');
    data.value.set({ g_name: 'Ann', g_sig: null });

    await data.onMenuItemAction('send');

    expect(toasts).toEqual([toast]);
    expect(viewer.currentTab()).toBe('completed');
    expect(viewer.groupedForms().find((g) => g.groupName === group)!.items[0].uid).toBe(viewer.currentSelection());
  });

  it('"Send again" asks first: Cancel sends nothing, OK sends once', async () => {
    const stored = { [key(ANN, 'forms')]: [requiredForm], [key(ANN, 'draftForms')]: [draft('u', 'uploadUncertain', { formData: { g_name: 'Ann', g_sig: null } })] };
    const { bed, viewer, data, alerts, open } = await page(stored, ['cancel', 'confirm']);
    viewer.selectTab('completed');
    open('u');

    await data.onMenuItemAction('send');
    expect(bed.fetch.calls.length).toBe(0);
    await data.onMenuItemAction('send');

    expect(alerts.map((a) => a.header)).toEqual(['formsPage.confirmation.retryUploadTitle', 'formsPage.confirmation.retryUploadTitle']);
    expect(bed.fetch.calls.length).toBe(1);
    expect(bed.store.syncedForms().map((d) => d.uid)).toEqual(['u']);
  });

  it('saves an open draft again in its place with a new save time', async () => {
    const stored = { [key(ANN, 'forms')]: [requiredForm], [key(ANN, 'draftForms')]: [draft('a', 'draft'), draft('b', 'draft')] };
    const { bed, viewer, data, toasts, open } = await page(stored);
    viewer.selectTab('completed');
    open('a');
    data.value.set({ g_name: 'changed', g_sig: null });

    await data.onMenuItemAction('draft');

    const list = bed.stored('draftForms') as DraftForm[];
    expect(list.map((d) => [d.uid, d.formData['g_name']])).toEqual([['a', 'changed'], ['b', 'b']]);
    expect(list[0].createdAt.getTime()).toBeGreaterThan(draft('a', 'draft').createdAt.getTime());
    expect(toasts).toEqual([['success', 'formsPage.actions.createDraftTitle', '2000']]);
  });

  it('keeps the values and the changed flag when a save fails, with the error toast', async () => {
    const { bed, data, toasts, open } = await page({ [key(ANN, 'forms')]: [requiredForm] });
    open('1_1');
    data.value.set({ g_name: 'typed', g_sig: null });
    bed.kv.failingKeys.set(key(ANN, 'draftForms'), new Error('QuotaExceededError'));

    await data.onMenuItemAction('draft');

    expect(toasts).toEqual([['error', 'formsPage.actions.failedTitle']]);
    expect(data.value()).toEqual({ g_name: 'typed', g_sig: null });
    expect(bed.logger.texts('error')).toEqual(['FormDataService: Form action failed']);
  });

  it('fills a fresh form from a draft of the same version without its signature; the form counts as unchanged', async () => {
    const stored = { [key(ANN, 'forms')]: [requiredForm], [key(ANN, 'draftForms')]: [draft('a', 'synchronized', { formData: { g_name: 'Ann', g_sig: 'data:image/png;base64,AAA=' } })] };
    const { viewer, data, open } = await page(stored);
    open('1_1');

    viewer.setCurrentDraftData(viewer['store'].getDraftByUid('a'), data.getSignatureFields());
    TestBed.tick();

    expect(data.value()).toEqual({ g_name: 'Ann', g_sig: '' });
    expect(viewer.currentDraftData()?.state).toBe('empty');
    expect(data.formDirty()).toBe(false);
  });

  it('asks before leaving a changed form and refuses while busy', async () => {
    const { bed, data, alerts, open } = await page({ [key(ANN, 'forms')]: [requiredForm] }, ['cancel', 'confirm']);
    open('1_1');
    expect(await data.isAllowedToNavigate()).toBe(true);

    (data.formViewerData().formData as unknown as Record<string, () => { markAsDirty(): void }>)['g_name']().markAsDirty();
    expect([await data.isAllowedToNavigate(), await data.isAllowedToNavigate()]).toEqual([false, true]);
    expect(alerts.map((a) => a.header)).toEqual(['formsPage.confirmation.allowNavigationTitle', 'formsPage.confirmation.allowNavigationTitle']);

    bed.fetch.hold();
    void bed.store.sendFormToServer({ g_name: 'x' }, requiredForm);
    await vi.waitFor(() => expect(bed.store.formsBusy()).toBe(true));
    expect(await data.isAllowedToNavigate()).toBe(false);
    expect(alerts.length).toBe(2);
  });

  it('keeps values typed and not saved, and clears them once the form is saved', async () => {
    const { bed, data, open } = await page({ [key(ANN, 'forms')]: [requiredForm] });
    open('1_1');
    data.value.set({ g_name: 'typed', g_sig: null });
    (data.formViewerData().formData as unknown as Record<string, () => { markAsDirty(): void }>)['g_name']().markAsDirty();
    TestBed.tick();

    await vi.waitFor(() => expect(bed.kv.entries.get(key(ANN, 'formInProgress'))).toMatchObject({ tab: 'forms', item: { uid: '1_1' }, value: { g_name: 'typed' } }));
    await data.onMenuItemAction('draft');
    TestBed.tick();
    await vi.waitFor(() => expect(bed.kv.entries.has(key(ANN, 'formInProgress'))).toBe(false));
  });

  it('opens the entry of values kept before with those values, as changed', async () => {
    const kept = { tab: 'completed', item: { uid: 'a', name: 'Form 1', formId: 1, revision: 1, draftCreatedAt: new Date(1) }, value: { g_name: 'typed before the kill', g_sig: null } };
    const { viewer, data } = await page({ [key(ANN, 'forms')]: [requiredForm], [key(ANN, 'draftForms')]: [draft('a', 'draft')], [key(ANN, 'formInProgress')]: kept });
    TestBed.tick();

    await vi.waitFor(() => expect(data.value()).toEqual({ g_name: 'typed before the kill', g_sig: null }));
    expect([viewer.currentTab(), viewer.currentSelection(), data.formDirty()]).toEqual(['completed', 'a', true]);
  });

  it('keeps what the user typed while a run replaces the definitions with fresh copies', async () => {
    const { bed, data, open } = await page({ [key(ANN, 'forms')]: [requiredForm] });
    bed.server
      .answer('formclientsync/getPublishedForms', { success: true, result: { publishedFormsIdVersion: [{ id: 1, version: 1 }] } })
      .answer('formclientsync/downloadForms', { success: true, result: { forms: [] } });
    open('1_1');
    data.value.set({ g_name: 'typing', g_sig: null });
    const before = bed.store.getFormById(1, 1);

    await bed.store.syncForms();
    TestBed.tick();

    expect(bed.store.getFormById(1, 1)).not.toBe(before);
    expect(data.value()).toEqual({ g_name: 'typing', g_sig: null });
  });

  it('drops kept values that went into a draft before the program ended', async () => {
    const value = { g_name: 'sent before the kill', g_sig: null };
    const kept = { tab: 'forms', item: { uid: '1_1', name: 'Form 1', formId: 1, revision: 1 }, value };
    const { bed, viewer } = await page({ [key(ANN, 'forms')]: [requiredForm], [key(ANN, 'draftForms')]: [draft('a', 'uploadUncertain', { formData: value })], [key(ANN, 'formInProgress')]: kept });
    TestBed.tick();

    await vi.waitFor(() => expect(bed.kv.entries.has(key(ANN, 'formInProgress'))).toBe(false));
    expect(viewer.currentSelection()).toBeNull();
  });
});
