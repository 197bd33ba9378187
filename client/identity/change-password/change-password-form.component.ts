import { ChangeDetectionStrategy, Component, computed, inject, output, signal } from '@angular/core';
import { IonButton } from '../../core/ionic/ionic';
import { TranslocoPipe, TranslocoService } from '@jsverse/transloco';

import { userAction } from '../../core/actions/user-action';
import { ToastService } from '../../core/dialogs/toast.service';
import { type PasswordRuleResult, UserStore } from '../../core/user/user.store';
import { enterInTextField } from '../../ui-components/enter-in-text-field';
import { ChangePasswordFormErrorsComponent } from './change-password-form-errors.component';
import { ChangePasswordNewPasswordErrorsComponent } from './change-password-new-password-errors.component';
import { ChangePasswordPasswordFieldComponent } from './change-password-password-field.component';
import { passwordFormErrors } from './password-field-error';

const WRONG_PASSWORD = 'Wrong password';

/** The password change: old password, new one twice, and the server's verdict. */
@Component({
  selector: 'tamorlink-ui-components-change-password-form',
  imports: [
    ChangePasswordFormErrorsComponent,
    ChangePasswordNewPasswordErrorsComponent,
    ChangePasswordPasswordFieldComponent,
    IonButton,
    TranslocoPipe,
  ],
  templateUrl: './change-password-form.component.html',
  styles: `
    .change-password-form {
      display: flex;
      flex-direction: column;
      gap: 16px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ChangePasswordFormComponent {
  private readonly users = inject(UserStore);
  private readonly toasts = inject(ToastService);
  private readonly texts = inject(TranslocoService);

  readonly successful = output<void>();

  readonly oldPassword = signal('');
  readonly newPassword = signal('');
  readonly confirmPassword = signal('');
  readonly oldTouched = signal(false);
  readonly newTouched = signal(false);
  readonly confirmTouched = signal(false);

  private readonly sending = userAction(() => this.send(), { context: 'ChangePasswordFormComponent', failureKey: 'changePassword.form.changePasswordFailed' });
  /** From the tap until the server's answer: the fields and the button take nothing meanwhile. */
  readonly submitting = this.sending.busy;
  readonly oldPasswordRejected = signal(false);
  readonly ruleResults = signal<readonly PasswordRuleResult[]>([]);
  readonly failureMessages = signal<readonly string[]>([]);

  /** The three inputs in their order; a line break follows the old password. */
  readonly fields = [
    { name: 'oldPassword', labelKey: 'changePassword.form.oldPassword', value: this.oldPassword, touched: this.oldTouched },
    { name: 'newPassword', labelKey: 'changePassword.form.newPassword', value: this.newPassword, touched: this.newTouched },
    { name: 'confirmPassword', labelKey: 'changePassword.form.confirmPassword', value: this.confirmPassword, touched: this.confirmTouched },
  ] as const;

  readonly errors = computed(() =>
    passwordFormErrors({ oldPassword: this.oldPassword(), newPassword: this.newPassword(), confirmPassword: this.confirmPassword() }),
  );
  readonly valid = computed(() => Object.values(this.errors()).every((list) => list.length === 0));

  protected sendOnEnter(event: Event): void {
    if (enterInTextField(event)) void this.submit();
  }

  async submit(): Promise<void> {
    for (const field of this.fields) field.touched.set(true);
    if (!this.valid()) return;
    await this.sending.run();
  }

  private async send(): Promise<void> {
    this.oldPasswordRejected.set(false);
    this.ruleResults.set([]);
    this.failureMessages.set([]);
    const result = await this.users.changeUserPassword(this.oldPassword(), this.newPassword());
    if (result === undefined) {
      this.reset();
      void this.toasts.showSuccessMessage(this.texts.translate('changePassword.form.passwordSuccessfullyChanged'), undefined, 3000);
      this.successful.emit();
    } else if (typeof result !== 'string') {
      this.ruleResults.set(result);
    } else if (result === WRONG_PASSWORD) {
      this.oldPasswordRejected.set(true);
      void this.toasts.showErrorMessage(this.texts.translate('changePassword.form.wrongPassword'));
    } else {
      this.failureMessages.set([result]);
      void this.toasts.showErrorMessage(this.texts.translate('changePassword.form.changePasswordFailed'));
    }
  }

  private reset(): void {
    for (const field of this.fields) {
      field.value.set('');
      field.touched.set(false);
    }
  }
}
