import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { ModalController } from '../../core/ionic/ionic';
import { describe, expect, it, vi } from 'vitest';

import { ToastService } from '../../core/dialogs/toast.service';
import { FileUploadFormFieldComponent } from '../fields/file-upload-form-field.component';
import { FORM_FILE_BUDGET } from '../fields/form-file-budget';
import { FormSwitcherComponent } from '../fields/form-switcher.component';
import type { SyncFormField } from '../forms.model';
import { ANN, draft, key, known, setUpForms } from '../testing/forms-test-bed';
import { FillFormDialogComponent } from './fill-form-dialog.component';
import { FormDataService } from './form-data.service';
import type { FormListItem } from './form-list-items';
import { FormsListItemComponent } from './forms-list-item.component';
import { FormsSelectionTabsComponent } from './forms-selection-tabs.component';
import type { FormsTabEntry } from './forms-viewer.service';

const text = (element: Element | null) => element?.textContent?.replace(/\s+/g, ' ').trim() ?? null;

describe('list entry', () => {
  it.each([
    { name: 'a published form', item: { uid: '1_2', name: 'Report', formId: 1, revision: 2 }, line: 'Revision: 2' },
    { name: 'a draft', item: { uid: 'd', name: 'Report', formId: 1, revision: 2, draftCreatedAt: new Date(Date.UTC(2026, 6, 1, 22, 5)) }, line: 'formsPage.formsList.created 02.07.2026, 00:05' },
    {
      name: 'a synchronised form',
      item: { uid: 's', name: 'Report', formId: 1, revision: 2, draftCreatedAt: new Date(0), formSynchronizedAt: new Date(Date.UTC(2026, 0, 31, 23, 30)) },
      line: 'formsPage.formsList.synchronized 01.02.2026, 00:30',
    },
  ])('$name shows "$line" (Berlin time)', async ({ item, line }) => {
    await setUpForms();
    const fixture = TestBed.createComponent(FormsListItemComponent);
    fixture.componentRef.setInput('listItem', item as FormListItem);
    fixture.detectChanges();

    expect(text(fixture.nativeElement.querySelector('.item-line'))).toBe(line);
    expect(text(fixture.nativeElement.querySelector('.item-name'))).toBe('Report');
  });
});

describe('tab bar', () => {
  @Component({
    imports: [FormsSelectionTabsComponent],
    template: `<client-pages-forms-selection-tabs [tabs]="tabs" [(selectedTab)]="tab" />`,
  })
  class Host {
    readonly tabs: FormsTabEntry[] = [
      { key: 'forms', title: 'Forms', count: 3 },
      { key: 'completed', title: 'Completed', count: 0 },
    ];
    tab: 'forms' | 'completed' = 'forms';
  }

  it('shows a count in brackets only when it is not 0, and is disabled while busy', async () => {
    const busy = signal(false);
    await setUpForms({}, { providers: [{ provide: FormDataService, useValue: { busy, isAllowedToNavigate: async () => true } }] });
    const fixture = TestBed.createComponent(Host);
    fixture.detectChanges();
    const buttons = () => [...fixture.nativeElement.querySelectorAll('.tab-button')] as HTMLButtonElement[];

    expect(buttons().map(text)).toEqual(['Forms (3)', 'Completed']);
    buttons()[1].click();
    await vi.waitFor(() => expect(fixture.componentInstance.tab).toBe('completed'));
    busy.set(true);
    fixture.detectChanges();
    expect(buttons().every((button) => button.disabled)).toBe(true);
  });
});

describe('fill dialog', () => {
  const stored = {
    [key(ANN, 'forms')]: [known(1, 1), known(1, 2, { name: 'Form 1 new' })],
    [key(ANN, 'draftForms')]: [draft('a', 'uploading', { createdAt: new Date(Date.UTC(2026, 2, 1, 7, 8, 9)) }), draft('b', 'draft', { formVersion: 2 }), draft('z', 'draft', { formId: 9 })],
  };

  it('lists every draft of the open form with its save time, revision and state; a row closes with that item', async () => {
    const dismiss = vi.fn();
    await setUpForms(stored, { providers: [{ provide: ModalController, useValue: { dismiss } }] });
    const fixture = TestBed.createComponent(FillFormDialogComponent);
    fixture.componentRef.setInput('selectedFormId', 1);
    fixture.detectChanges();
    const rows = () => [...fixture.nativeElement.querySelectorAll('.fill-row')] as HTMLElement[];

    const cells = (row: Element) => [...row.querySelectorAll('ion-col')].map(text);
    expect(rows().map(cells)).toEqual([
      ['01.03.2026 08:08:09', '1', 'formsPage.formsList.uploadUncertain'],
      ['02.01.2026 10:00:00', '2', 'formsPage.formsList.draft'],
    ]);
    (fixture.nativeElement.querySelector('.fill-toggle') as HTMLButtonElement).click();
    fixture.detectChanges();
    expect([rows().length, fixture.nativeElement.querySelector('.fill-toggle').getAttribute('aria-expanded')]).toEqual([0, 'false']);
    (fixture.nativeElement.querySelector('.fill-toggle') as HTMLButtonElement).click();
    fixture.detectChanges();
    rows()[1].click();

    expect(dismiss).toHaveBeenCalledWith(expect.objectContaining({ draftUid: 'b', formVersion: 2, formState: 'draft' }), 'confirm', 'fill-form-modal');
  });

  it('shows only its header and description for a form without drafts on the device', async () => {
    await setUpForms(stored, { providers: [{ provide: ModalController, useValue: { dismiss: vi.fn() } }] });
    const fixture = TestBed.createComponent(FillFormDialogComponent);
    fixture.componentRef.setInput('selectedFormId', 9);
    fixture.detectChanges();

    expect([text(fixture.nativeElement.querySelector('.fill-title')), fixture.nativeElement.querySelector('.fill-table')]).toEqual(['formsPage.fillForm', null]);
  });
});

describe('field switcher', () => {
  it.each([
    { type: 'rating', shown: 'Unbekannter Input-Type rating' },
    { type: 'displayfield', shown: 'LabelShown text' },
  ])('a field of type $type shows "$shown"', async ({ type, shown }) => {
    await setUpForms();
    const fixture = TestBed.createComponent(FormSwitcherComponent);
    const field: SyncFormField = { identifier: 'x', uniqueIdentifier: 'g_x', type, label: 'Label', defaultValue: 'Shown text' };
    fixture.componentRef.setInput('syncFormField', field);
    fixture.detectChanges();

    expect(text(fixture.nativeElement)).toBe(shown);
  });
});

describe('file field', () => {
  async function fileField(held = 0) {
    const toasts: string[] = [];
    await setUpForms({}, {
      providers: [
        { provide: FORM_FILE_BUDGET, useValue: { heldFileBytes: () => held } },
        { provide: ToastService, useValue: { showErrorMessage: async (header: string) => void toasts.push(header) } },
      ],
    });
    const fixture = TestBed.createComponent(FileUploadFormFieldComponent);
    fixture.componentRef.setInput('label', 'Photos');
    fixture.componentRef.setInput('multiple', true);
    fixture.detectChanges();
    const field = fixture.componentInstance;
    // Reading files is asynchronous: wait until the choice has an outcome (a value or a toast).
    const choose = async (files: File[]) => {
      const chooser = fixture.nativeElement.querySelector('input.file-chooser') as HTMLInputElement;
      Object.defineProperty(chooser, 'files', { value: files, configurable: true });
      chooser.dispatchEvent(new Event('change'));
      await vi.waitFor(() => expect(field.value() !== null || toasts.length > 0).toBe(true), { timeout: 10_000 });
      fixture.detectChanges();
    };
    return { fixture, field, toasts, choose };
  }
  const sized = (name: string, bytes: number) => Object.defineProperty(new File(['x'], name), 'size', { value: bytes });

  it('appends every chosen file as a data URL and stores null once the last is removed', async () => {
    const { fixture, field, choose } = await fileField();

    await choose([new File(['ab'], 'a.txt', { type: 'text/plain' }), new File(['c'], 'b.txt', { type: 'text/plain' })]);
    expect(field.value()).toEqual([
      { name: 'a.txt', data: 'data:text/plain;base64,YWI=' },
      { name: 'b.txt', data: 'data:text/plain;base64,Yw==' },
    ]);
    expect(field.touched()).toBe(true);
    for (let i = 0; i < 2; i++) {
      (fixture.nativeElement.querySelector('.file-remove') as HTMLElement).click();
      fixture.detectChanges();
    }
    expect(field.value()).toBeNull();
  });

  it.each([
    { name: 'one file over 20 MiB', files: () => [sized('big.bin', 20 * 1024 * 1024 + 1), new File(['x'], 'ok.txt')], held: 0 },
    { name: 'a choice beyond 50 MiB for the form', files: () => [sized('a.bin', 10 * 1024 * 1024)], held: 40 * 1024 * 1024 + 1 },
  ])('adds nothing and says so for $name', async ({ files, held }) => {
    const { field, toasts, choose } = await fileField(held);

    await choose(files());

    expect([field.value(), toasts]).toEqual([null, ['formsPage.fileTooLargeTitle']]);
  });
});
