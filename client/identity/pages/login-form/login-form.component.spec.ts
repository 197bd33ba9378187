import { Component } from '@angular/core';
import { ComponentFixture, TestBed } from '@angular/core/testing';
import { beforeEach, describe, expect, it } from 'vitest';

import { provideTextsAsKeys } from '../../../testing/texts-as-keys';
import { LoginField, LoginFormValues } from './login-field';
import { LoginFormComponent } from './login-form.component';
import { enterInField } from '../../../testing/enter-in-field';

const FIELDS: readonly LoginField[] = [
  { name: 'email', label: 'loginForm.userLogin.email-id', type: 'email', initialValue: 'given@tamor-sync.test' },
  { name: 'password', label: 'loginForm.userLogin.password', type: 'password' },
  { name: 'server', label: 'loginForm.serverLogin.serverAddress', type: 'text' },
];

@Component({
  imports: [LoginFormComponent],
  template: `<client-pages-login-form [loginFields]="fields" submitLabel="Go" (formSubmitted)="submitted.push($event)">
    <p class="inside">between</p>
  </client-pages-login-form>`,
})
class HostComponent {
  readonly fields = FIELDS;
  readonly submitted: LoginFormValues[] = [];
}

let fixture: ComponentFixture<HostComponent>;
let form: LoginFormComponent;
const page = () => fixture.nativeElement as HTMLElement;
const submitButton = () => page().querySelector('ion-button.login-submit') as HTMLElement & { disabled: boolean };

// Types as the user does: Ionic's input reports the new value with an "ionInput" event.
function type(name: string, value: string): void {
  const input = page().querySelector(`ion-input[data-field="${name}"]`) as HTMLElement & { value: string };
  input.value = value;
  input.dispatchEvent(new CustomEvent('ionInput', { detail: { value } }));
  input.dispatchEvent(new CustomEvent('ionBlur'));
}

async function settle(): Promise<void> {
  fixture.detectChanges();
  await fixture.whenStable();
}

// Enter in a field, as the user sends the form.
function submitForm(): void {
  enterInField(page());
}

beforeEach(async () => {
  TestBed.configureTestingModule({ providers: [provideTextsAsKeys()] });
  fixture = TestBed.createComponent(HostComponent);
  await settle();
  form = fixture.debugElement.children[0].componentInstance as LoginFormComponent;
});

describe('the login form', () => {
  it('builds one field per description in order, with its initial value, label and the content before the button', () => {
    const inputs = [...page().querySelectorAll<HTMLElement>('ion-input[data-field]')] as unknown as { label: string; type: string; getAttribute(name: string): string | null }[];
    expect(inputs.map((input) => [input.getAttribute('data-field'), input.label, input.type])).toEqual(
      FIELDS.map((field) => [field.name, field.label, field.type]),
    );
    expect(form.form.getRawValue()).toEqual({ email: 'given@tamor-sync.test', password: '', server: '' });
    expect(page().querySelectorAll('ion-input[data-field="password"] ion-input-password-toggle')).toHaveLength(1);
    expect(page().querySelectorAll('ion-input-password-toggle')).toHaveLength(1);
    const order = [...page().querySelectorAll('ion-input, p.inside, ion-button')].map((element) => element.tagName.toLowerCase());
    expect(order).toEqual(['ion-input', 'ion-input', 'ion-input', 'p', 'ion-button']);
    expect(submitButton().textContent?.trim()).toBe('Go');
  });

  describe('accepts an e-mail address only in the usual form, within its length limits', () => {
    const local = (length: number) => 'a'.repeat(length);
    const cases: [string, string, boolean][] = [
      ['an address', 'ann.lee+duty@tamor-sync.test', true],
      ['a bare identifier', 'ann', false],
      ['no top-level domain', 'ann@tamor', false],
      ['a one-letter top-level domain', 'ann@tamor.t', false],
      ['blanks inside', 'ann lee@tamor-sync.test', false],
      ['64 characters before the "@"', `${local(64)}@tamor-sync.test`, true],
      ['65 characters before the "@"', `${local(65)}@tamor-sync.test`, false],
      ['254 characters in all', `${local(60)}@${'b'.repeat(188)}.test`, true],
      ['255 characters in all', `${local(60)}@${'b'.repeat(189)}.test`, false],
      ['nothing', '', false],
    ];
    it.each(cases)('%s', async (_, value, valid) => {
      type('email', value);
      await settle();
      expect(form.form.controls['email'].valid).toBe(valid);
    });
  });

  it('keeps the button disabled until every field is filled, and submits only a valid form', async () => {
    submitForm();
    expect(submitButton().disabled).toBe(true);

    type('password', 'secret');
    await settle();
    expect(submitButton().disabled).toBe(true);

    type('server', 'sync.tamor-sync.test');
    await settle();
    expect(submitButton().disabled).toBe(false);
    submitForm();
    expect(fixture.componentInstance.submitted).toEqual([
      { email: 'given@tamor-sync.test', password: 'secret', server: 'sync.tamor-sync.test' },
    ]);

    type('email', 'ann');
    await settle();
    expect(submitButton().disabled).toBe(true);
    submitForm();
    expect(fixture.componentInstance.submitted).toHaveLength(1);
  });

  // WebKitGTK keeps a removed form and all in it until the page reloads: a plain element holds the fields.
  it('sends with the button or Enter in a field, lets other keys through, not on Enter on the button, and renders no form element', async () => {
    type('password', 'secret');
    type('server', 'sync.tamor-sync.test');
    await settle();
    submitButton().click();
    const typed = new KeyboardEvent('keydown', { key: 'a', bubbles: true, cancelable: true });
    page().querySelector('ion-input input')!.dispatchEvent(typed);
    expect(typed.defaultPrevented).toBe(false);
    submitButton().dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    submitForm();
    expect(fixture.componentInstance.submitted).toHaveLength(2);
    expect(page().querySelector('form')).toBeNull();
  });

  it('names the error of a touched invalid field: the password one for passwords, the general one otherwise', async () => {
    const errors = () =>
      Object.fromEntries([...page().querySelectorAll('.field-error')].map((note) => [note.getAttribute('data-error-for'), note.textContent?.trim()]));
    expect(errors()).toEqual({});

    type('email', 'not an address');
    type('password', '');
    type('server', '');
    await settle();
    expect(errors()).toEqual({
      email: 'loginForm.formErrors.requireValue',
      password: 'loginForm.formErrors.requirePassword',
      server: 'loginForm.formErrors.requireValue',
    });

    type('server', 'sync.tamor-sync.test');
    await settle();
    expect(Object.keys(errors())).toEqual(['email', 'password']);
  });
});

