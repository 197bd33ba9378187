import { Component } from '@angular/core';
import { ComponentFixture, TestBed } from '@angular/core/testing';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { ToastService } from '../../core/dialogs/toast.service';
import { LoggerService } from '../../core/logging/logger.service';
import { UserStore } from '../../core/user/user.store';
import { RecordingLogger } from '../../testing/recording-logger';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { registerAppIcons } from '../../core/icons/app-icons';
import { ChangePasswordFormComponent } from './change-password-form.component';
import { enterInField } from '../../testing/enter-in-field';

@Component({
  imports: [ChangePasswordFormComponent],
  template: `<tamorlink-ui-components-change-password-form (successful)="successes = successes + 1" />`,
})
class HostComponent {
  successes = 0;
}

type Field = 'oldPassword' | 'newPassword' | 'confirmPassword';

let fixture: ComponentFixture<HostComponent>;
let change: ReturnType<typeof vi.fn>;
let toasts: { showSuccessMessage: ReturnType<typeof vi.fn>; showErrorMessage: ReturnType<typeof vi.fn> };
let logger: RecordingLogger;
const page = () => fixture.nativeElement as HTMLElement;
const input = (field: Field) =>
  page().querySelector(`[data-field="${field}"] ion-input`) as HTMLElement & { value: string; disabled: boolean };

function type(field: Field, value: string): void {
  input(field).dispatchEvent(new CustomEvent('ionInput', { detail: { value } }));
  input(field).dispatchEvent(new CustomEvent('ionBlur'));
}

async function settle(): Promise<void> {
  fixture.detectChanges();
  await fixture.whenStable();
  fixture.detectChanges();
}

async function fill(old: string, next: string, confirm: string): Promise<void> {
  type('oldPassword', old);
  type('newPassword', next);
  type('confirmPassword', confirm);
  await settle();
}

async function submit(): Promise<void> {
  enterInField(page());
  await settle();
}

const customMessages = (field: Field) =>
  [...page().querySelectorAll(`[data-field="${field}"] .form-error`)].map((line) => line.textContent?.trim());
const values = () => (['oldPassword', 'newPassword', 'confirmPassword'] as const).map((field) => input(field).value);

beforeEach(async () => {
  registerAppIcons();
  change = vi.fn();
  toasts = { showSuccessMessage: vi.fn(), showErrorMessage: vi.fn() };
  logger = new RecordingLogger();
  TestBed.configureTestingModule({
    providers: [
      provideTextsAsKeys(),
      { provide: UserStore, useValue: { changeUserPassword: change } },
      { provide: ToastService, useValue: toasts },
      { provide: LoggerService, useValue: logger },
    ],
  });
  fixture = TestBed.createComponent(HostComponent);
  await settle();
});

describe('the password change form', () => {
  const blanks = 'changePassword.form.passwordBlanks';
  const notEqual = 'changePassword.form.passwordsNotEqual';
  const cases: [string, [string, string, string], Record<Field, string[]>, boolean][] = [
    ['all filled and matching', ['old', 'new one', 'new one'], { oldPassword: [], newPassword: [], confirmPassword: [] }, true],
    ['no confirmation yet', ['old', 'new one', ''], { oldPassword: [], newPassword: [], confirmPassword: [] }, false],
    ['a differing confirmation', ['old', 'new one', 'new two'], { oldPassword: [], newPassword: [], confirmPassword: [notEqual] }, false],
    ['no old password', ['', 'new one', 'new one'], { oldPassword: [], newPassword: [], confirmPassword: [] }, false],
    ['a new password ending in a blank', ['old', 'new one ', 'new one '], { oldPassword: [], newPassword: [blanks], confirmPassword: [] }, false],
    ['a new password starting with a blank', ['old', ' new', ' new'], { oldPassword: [], newPassword: [blanks], confirmPassword: [] }, false],
    ['an old password with blanks', [' old ', 'new', 'new'], { oldPassword: [], newPassword: [], confirmPassword: [] }, true],
  ];
  it.each(cases)('with %s shows the field texts and submits only a valid form', async (_, [old, next, confirm], shown, valid) => {
    change.mockResolvedValue(undefined);
    await fill(old, next, confirm);
    await submit();
    expect({ old: customMessages('oldPassword'), next: customMessages('newPassword'), confirm: customMessages('confirmPassword') }).toEqual({
      old: shown.oldPassword,
      next: shown.newPassword,
      confirm: shown.confirmPassword,
    });
    expect(change.mock.calls).toEqual(valid ? [[old, next]] : []);
  });

  it('underlines a touched field that is invalid', async () => {
    await fill('', 'new', 'other');
    const underlined = (field: Field) => input(field).classList.contains('field-invalid');
    expect([underlined('oldPassword'), underlined('newPassword'), underlined('confirmPassword')]).toEqual([true, true, true]);
    await fill('old', 'new', 'new');
    expect([underlined('oldPassword'), underlined('newPassword'), underlined('confirmPassword')]).toEqual([false, false, false]);
  });

  const rules = [
    { type: 'correct', msg: 'Contains a digit' },
    { type: 'error', msg: 'At least 8 characters' },
    { type: 'warning', msg: 'Not like the last one' },
  ];
  const results: [string, unknown, { values: string[]; rules: string[][]; wrongOld: boolean; failures: string[]; success: unknown[]; error: unknown[]; emitted: number }][] = [
    ['success', undefined, { values: ['', '', ''], rules: [], wrongOld: false, failures: [], success: [['changePassword.form.passwordSuccessfullyChanged', undefined, 3000]], error: [], emitted: 1 }],
    ['rule results', rules, { values: ['old', 'new1', 'new1'], rules: [['error type-correct', 'Contains a digit', 'checkmark-outline'], ['error type-error', 'At least 8 characters', 'warning-outline'], ['error type-warning', 'Not like the last one', 'warning-outline']], wrongOld: false, failures: [], success: [], error: [], emitted: 0 }],
    ['a wrong old password', 'Wrong password', { values: ['old', 'new1', 'new1'], rules: [], wrongOld: true, failures: [], success: [], error: [['changePassword.form.wrongPassword']], emitted: 0 }],
    ['a failure text', 'Server is busy', { values: ['old', 'new1', 'new1'], rules: [], wrongOld: false, failures: ['Server is busy'], success: [], error: [['changePassword.form.changePasswordFailed']], emitted: 0 }],
  ];
  it.each(results)('shows %s as the server answered it', async (_, result, expected) => {
    change.mockResolvedValue(result);
    await fill('old', 'new1', 'new1');
    await submit();
    expect({
      values: values(),
      rules: [...page().querySelectorAll('tamorlink-ui-components-change-password-new-password-errors .error')].map((line) => [
        line.className,
        line.textContent?.trim(),
        line.querySelector('ion-icon')?.getAttribute('name'),
      ]),
      wrongOld: page().querySelector('.wrong-password')?.textContent?.trim() === 'changePassword.form.wrongPassword',
      failures: [...page().querySelectorAll('.failures .form-error')].map((line) => line.textContent?.trim()),
      success: toasts.showSuccessMessage.mock.calls,
      error: toasts.showErrorMessage.mock.calls,
      emitted: fixture.componentInstance.successes,
    }).toEqual(expected);
  });

  it('clears the last verdict when submitted again', async () => {
    change.mockResolvedValueOnce('Wrong password').mockResolvedValueOnce(rules);
    await fill('old', 'new1', 'new1');
    await submit();
    await submit();
    expect([page().querySelector('.wrong-password'), page().querySelectorAll('.type-error').length]).toEqual([null, 1]);
  });

  it('logs a failed call without the passwords, keeps the values and says the change failed', async () => {
    change.mockRejectedValue(new Error('Request stalled'));
    await fill('old secret', 'new secret', 'new secret');
    await submit();
    expect(values()).toEqual(['old secret', 'new secret', 'new secret']);
    expect(toasts.showErrorMessage.mock.calls).toEqual([['changePassword.form.changePasswordFailed']]);
    expect(logger.entries.map((entry) => [entry.level, entry.context, entry.text])).toEqual([['error', 'ChangePasswordFormComponent', 'Action failed: changePassword.form.changePasswordFailed']]);
    expect(JSON.stringify(logger.entries, (_, value) => (value instanceof Error ? value.message : value))).not.toMatch(/secret/);
  });

  it('disables the fields while a change runs and takes no second submission', async () => {
    let answer!: (value: undefined) => void;
    change.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    await fill('old', 'new1', 'new1');
    await submit();
    await submit();
    expect([input('oldPassword').disabled, input('newPassword').disabled, input('confirmPassword').disabled, change.mock.calls.length]).toEqual([true, true, true, 1]);
    expect(page().querySelector<HTMLIonButtonElement>('.change-password-submit')!.disabled).toBe(true);
    answer(undefined);
    await vi.waitFor(async () => {
      await settle();
      expect([input('oldPassword').disabled, fixture.componentInstance.successes]).toEqual([false, 1]);
    });
  });
});
