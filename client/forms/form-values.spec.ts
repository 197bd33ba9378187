import { Injector, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';

import { confirmedFormDate, cutFormTime, datePickerStart, readFormDate, showFormDate, timePickerStart } from './form-dates';
import { createForm, slotOf } from './form-model';
import { parseFormLayout } from './form-records';
import {
  MAX_FILE_BYTES,
  buildFormValue,
  choiceFits,
  coerceFormValue,
  dataUrlBytes,
  heldFileBytes,
  isEmptyFormValue,
  readChosenFiles,
  toFormNumber,
  transferMessage,
} from './form-values';
import type { FormValue, SyncForm } from './forms.model';

const definition = (fields: object[]): Pick<SyncForm, 'formData'> => ({ formData: parseFormLayout(JSON.stringify({ groups: [{ name: 'G', identifier: 'g', fields }] })) });

describe('layout parsing', () => {
  it.each([
    { text: '{}', groups: [] },
    { text: '{"groups": "no"}', groups: [] },
    { text: '[1]', groups: [] },
    { text: '{"groups": [{"name": "A", "fields": []}, {"name": "B", "identifier": "b", "fields": []}, 5, {"name": "C", "identifier": "c"}]}', groups: ['b'] },
  ])('$text gives groups $groups', ({ text, groups }) => {
    expect(parseFormLayout(text).groups.map((group) => group.identifier)).toEqual(groups);
  });

  it('gives each field its unique identifier, keeps its other members and drops other top-level members', () => {
    const layout = parseFormLayout('{"extra": 1, "groups": [{"name": "A", "identifier": "a", "fields": [{"identifier": "x", "type": "rating", "stars": 5}]}]}');

    expect(layout).toEqual({ groups: [{ name: 'A', identifier: 'a', fields: [{ identifier: 'x', type: 'rating', stars: 5, uniqueIdentifier: 'a_x' }] }] });
  });

  it('fails on text that is no JSON', () => {
    expect(() => parseFormLayout('{"groups": [')).toThrow(SyntaxError);
  });
});

describe('values', () => {
  it.each([
    { value: null, empty: true },
    { value: undefined, empty: true },
    { value: '', empty: true },
    { value: false, empty: true },
    { value: Number.NaN, empty: true },
    { value: 0, empty: false },
    { value: ' ', empty: false },
    { value: true, empty: false },
    { value: [], empty: false },
    { value: [{ name: 'a', data: 'data:,' }], empty: false },
  ])('$value is empty: $empty', ({ value, empty }) => {
    expect(isEmptyFormValue(value)).toBe(empty);
  });

  it.each([
    { type: 'textfield', defaultValue: 'Ann', value: 'Ann' },
    { type: 'textfield', defaultValue: '', value: null },
    { type: 'numberfield', defaultValue: '12.5', value: 12.5 },
    { type: 'numberfield', defaultValue: 'abc', value: null },
    { type: 'numberfield', defaultValue: 7, value: 7 },
    { type: 'checkbox', defaultValue: undefined, value: false },
    { type: 'checkbox', defaultValue: 'yes', value: true },
    { type: 'checkbox', defaultValue: false, value: false },
    { type: 'checkbox', defaultValue: true, value: true },
    { type: 'checkbox', defaultValue: 'false', value: true },
    { type: 'displayfield', defaultValue: 'Shown text', value: 'Shown text' },
    { type: 'fieldcontainer', defaultValue: undefined, value: null },
  ])('default of a $type with $defaultValue: $value', ({ type, defaultValue, value }) => {
    expect(coerceFormValue({ type, defaultValue })).toEqual(value);
  });

  it.each([
    { text: '', number: null },
    { text: '  ', number: null },
    { text: '3', number: 3 },
    { text: '-0.5', number: -0.5 },
    { text: '1e3', number: 1000 },
    { text: '12abc', number: null },
  ])('an input "$text" holds $number', ({ text, number }) => {
    expect(toFormNumber(text)).toBe(number);
  });

  const fields = [
    { identifier: 'text', type: 'textfield', label: 'Name' },
    { identifier: 'five', type: 'numberfield', label: 'Count', defaultValue: 5 },
    { identifier: 'zero', type: 'numberfield', label: 'Zero', defaultValue: 0 },
    { identifier: 'flag', type: 'checkbox', label: 'Flag', defaultValue: true },
    { identifier: 'files', type: 'fileupload', label: 'Files' },
    { identifier: 'kept', type: 'textfield', label: 'Kept', defaultValue: 'default' },
  ];

  it.each([
    { name: 'no source: the defaults', source: undefined, value: { g_text: null, g_five: 5, g_zero: 0, g_flag: true, g_files: null, g_kept: 'default' }, noted: [] },
    {
      name: 'values of the same kind or into empty defaults are taken',
      source: { g_text: 'Ann', g_five: 9, g_zero: 'z', g_flag: false, g_files: [{ name: 'a', data: 'data:,' }], g_kept: 'mine', g_gone: 1 },
      value: { g_text: 'Ann', g_five: 9, g_zero: 'z', g_flag: false, g_files: [{ name: 'a', data: 'data:,' }], g_kept: 'mine' },
      noted: [],
    },
    { name: 'text into a number default of 5 is not taken', source: { g_five: 'five', g_flag: 'yes' }, value: { g_text: null, g_five: 5, g_zero: 0, g_flag: true, g_files: null, g_kept: 'default' }, noted: ['Count (g_five)', 'Flag (g_flag)'] },
    { name: 'null keeps the default without a note', source: { g_five: null, g_kept: null }, value: { g_text: null, g_five: 5, g_zero: 0, g_flag: true, g_files: null, g_kept: 'default' }, noted: [] },
  ])('transfer: $name', ({ source, value, noted }) => {
    expect(buildFormValue(definition(fields), source as FormValue | undefined)).toEqual({ value, notTransferred: noted });
  });

  it('writes the transfer message with the fields and a full stop', () => {
    expect(transferMessage('The following fields could not be transferred: ', ['Count (g_five)', 'Flag (g_flag)'])).toBe(
      'The following fields could not be transferred: Count (g_five), Flag (g_flag).',
    );
  });
});

describe('dates and times', () => {
  it.each([
    { value: '3.2.2026', date: [2026, 1, 3] },
    { value: ' 03.02.2026 ', date: [2026, 1, 3] },
    { value: '2026-02-03', date: [2026, 1, 3] },
    { value: '31.02.2026', date: null },
    { value: '29.02.2025', date: null },
    { value: '29.02.2024', date: [2024, 1, 29] },
    { value: '2026-02-31', date: null },
    { value: '3.2.26', date: null },
    { value: 'tomorrow', date: null },
    { value: 5, date: null },
  ])('reads $value as $date (local)', ({ value, date }) => {
    const read = readFormDate(value);
    expect(read ? [read.getFullYear(), read.getMonth(), read.getDate()] : null).toEqual(date);
  });

  it('reads an ISO moment as the instant it names', () => {
    expect(readFormDate('2026-02-03T10:15:00Z')?.toISOString()).toBe('2026-02-03T10:15:00.000Z');
  });

  it.each([
    { value: null, shown: '' },
    { value: '', shown: '' },
    { value: '03.02.2026', shown: '3.2.2026' },
    { value: '2026-12-24', shown: '24.12.2026' },
    { value: '31.02.2026', shown: '31.02.2026' },
  ])('shows $value as "$shown"', ({ value, shown }) => {
    expect(showFormDate(value)).toBe(shown);
  });

  it('opens the picker on the value, else on now; a confirmed pick is the German medium date', () => {
    const now = new Date(2026, 5, 1, 8, 30);
    expect([datePickerStart('03.02.2026', now), datePickerStart('31.02.2026', now), datePickerStart(null, now)]).toEqual([
      '2026-02-03T00:00:00',
      '2026-06-01T08:30:00',
      '2026-06-01T08:30:00',
    ]);
    expect([confirmedFormDate('2026-02-03T00:00:00'), confirmedFormDate('2026-02-03'), confirmedFormDate(undefined), confirmedFormDate('junk')]).toEqual([
      '03.02.2026',
      '03.02.2026',
      null,
      null,
    ]);
  });

  it.each([
    { value: '1999-07-07T14:05:00', cut: '14:05' },
    { value: '09:30', cut: '09:30' },
    { value: '09:30:15', cut: '09:30' },
    { value: '', cut: '' },
    { value: null, cut: '' },
  ])('cuts the time of $value to "$cut"', ({ value, cut }) => {
    expect(cutFormTime(value)).toBe(cut);
  });

  it('gives the time picker the fixed day with the value\'s time or the current one', () => {
    const now = new Date(2026, 5, 1, 8, 7);
    expect([timePickerStart('14:05', now), timePickerStart(null, now)]).toEqual(['1999-07-07T14:05:00', '1999-07-07T08:07:00']);
  });
});

describe('attached files', () => {
  it.each([
    { sizes: [MAX_FILE_BYTES], held: 0, fits: true },
    { sizes: [MAX_FILE_BYTES + 1], held: 0, fits: false },
    { sizes: [MAX_FILE_BYTES, MAX_FILE_BYTES], held: 10 * 1024 * 1024, fits: true },
    { sizes: [MAX_FILE_BYTES, MAX_FILE_BYTES], held: 10 * 1024 * 1024 + 1, fits: false },
    { sizes: [1, MAX_FILE_BYTES + 1], held: 0, fits: false },
  ])('a choice of $sizes beside $held bytes fits: $fits', ({ sizes, held, fits }) => {
    expect(choiceFits(sizes, held)).toBe(fits);
  });

  it('counts the bytes of the files every file field holds', () => {
    const form = definition([
      { identifier: 'a', type: 'fileupload' },
      { identifier: 'b', type: 'fileupload' },
      { identifier: 'c', type: 'signaturepad' },
    ]);
    expect(dataUrlBytes('data:text/plain;base64,YWJj')).toBe(3);
    expect(heldFileBytes(form, { g_a: [{ name: 'x', data: 'data:text/plain;base64,YWI=' }], g_b: null, g_c: 'data:image/png;base64,AAAAAAAA' })).toBe(2);
  });

  it('reads all chosen files as data URLs, or none when one fails', async () => {
    const files = [new File(['abc'], 'a.txt', { type: 'text/plain' }), new File([new Uint8Array([1, 2])], 'b.bin', { type: 'application/octet-stream' })];
    expect(await readChosenFiles(files)).toEqual([
      { name: 'a.txt', data: 'data:text/plain;base64,YWJj' },
      { name: 'b.bin', data: 'data:application/octet-stream;base64,AQI=' },
    ]);
    const unreadable = { ...files[0], name: 'gone.txt' } as unknown as File;
    await expect(readChosenFiles([files[0], unreadable])).rejects.toBeDefined();
  });
});

describe('form model', () => {
  const fields = [
    { identifier: 'name', type: 'textfield', required: true },
    { identifier: 'ok', type: 'checkbox', required: true },
    { identifier: 'files', type: 'fileupload', required: true },
    { identifier: 'note', type: 'textarea' },
  ];
  const model = (value: FormValue, state?: string) => {
    const held = signal(value);
    const built = TestBed.runInInjectionContext(() => createForm(definition(fields), state ? { state: state as never } : null, held, TestBed.inject(Injector)));
    return { held, built };
  };

  it('is valid only when every required field holds a value by the form\'s own rule', () => {
    const { held, built } = model({ g_name: 'Ann', g_ok: false, g_files: null, g_note: null });
    const invalid = () => ['g_name', 'g_ok', 'g_files', 'g_note'].filter((id) => slotOf(built, id)!().invalid());

    expect([built().valid(), invalid()]).toEqual([false, ['g_ok', 'g_files']]);
    held.set({ g_name: 'Ann', g_ok: true, g_files: [], g_note: null });
    expect([built().valid(), invalid()]).toEqual([true, []]);
    expect(slotOf(built, 'g_name')!().required()).toBe(true);
  });

  it.each([
    { case: 'undefined', value: { g_name: undefined, g_ok: true, g_files: [], g_note: null } },
    { case: 'missing', value: { g_ok: true, g_files: [], g_note: null } },
  ])('is invalid while a required field’s value is $case, and valid once it holds one', ({ value }) => {
    const { held, built } = model(value as FormValue);
    expect(built().valid()).toBe(false);
    held.set({ ...value, g_name: 'Ann' });
    expect(built().valid()).toBe(true);
  });

  it.each(['readyToSync', 'uploading', 'uploadUncertain', 'synchronized'])('is read-only for an open draft in %s', (state) => {
    const { built } = model({ g_name: '', g_ok: false, g_files: null, g_note: null }, state);
    expect(slotOf(built, 'g_name')!().readonly()).toBe(true);
  });

  it.each(['draft', 'empty'])('stays editable for an open draft in %s', (state) => {
    const { built } = model({ g_name: '', g_ok: false, g_files: null, g_note: null }, state);
    expect(slotOf(built, 'g_name')!().readonly()).toBe(false);
  });
});
