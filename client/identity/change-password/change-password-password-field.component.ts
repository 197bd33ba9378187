import { ChangeDetectionStrategy, Component, computed, input, model } from '@angular/core';
import { IonInputPasswordToggle } from '../../core/ionic/ionic';
import { IonInput } from 'ionic-standalone-part/directives/input';
import { TranslocoPipe, translateSignal } from '@jsverse/transloco';

import { ChangePasswordFormErrorsComponent } from './change-password-form-errors.component';
import type { PasswordFieldError } from './password-field-error';

/** One password input of the change form, with the texts of its own errors below it. */
@Component({
  selector: 'tamorlink-ui-components-change-password-password-field',
  imports: [ChangePasswordFormErrorsComponent, IonInput, IonInputPasswordToggle, TranslocoPipe],
  template: `
    <ion-input
      type="password"
      labelPlacement="floating"
      [class.field-invalid]="touched() && invalid()"
      [label]="labelKey() | transloco"
      [clearInput]="true"
      [disabled]="disabled()"
      [value]="value()"
      (ionInput)="value.set($any($event).detail.value ?? '')"
      (ionBlur)="touched.set(true)"
    >
      @if (value()) {
        <ion-input-password-toggle slot="end" />
      }
    </ion-input>
    @if (customMessageKeys().length) {
      <tamorlink-ui-components-change-password-form-errors [errorMessages]="customTexts()" />
    }
  `,
  styles: `
    .field-invalid {
      border-bottom: 2px solid var(--ion-color-danger);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ChangePasswordPasswordFieldComponent {
  readonly labelKey = input.required<string>();
  readonly value = model('');
  readonly touched = model(false);
  readonly disabled = input(false);
  readonly invalid = input(false);
  readonly errors = input<readonly PasswordFieldError[]>([]);

  protected readonly customMessageKeys = computed(() =>
    this.errors().flatMap((error) => (error.kind === 'custom' && error.messageKey ? [error.messageKey] : [])),
  );
  protected readonly customTexts = translateSignal(this.customMessageKeys);
}
