/** An error of one field of the password change; only "custom" errors carry a text key to show. */
export interface PasswordFieldError {
  readonly kind: 'required' | 'notEqual' | 'custom';
  readonly messageKey?: string;
}

export interface PasswordFormValues {
  readonly oldPassword: string;
  readonly newPassword: string;
  readonly confirmPassword: string;
}

export type PasswordFormErrors = { readonly [K in keyof PasswordFormValues]: readonly PasswordFieldError[] };

/** The errors of each field for the values as typed. */
export function passwordFormErrors({ oldPassword, newPassword, confirmPassword }: PasswordFormValues): PasswordFormErrors {
  const required = (value: string): PasswordFieldError[] => (value ? [] : [{ kind: 'required' }]);
  const mismatch = confirmPassword !== '' && confirmPassword !== newPassword;
  const newErrors = required(newPassword);
  if (mismatch) newErrors.push({ kind: 'notEqual' });
  // The login trims what is typed, so such a password could never be used to log in.
  if (newPassword !== newPassword.trim()) newErrors.push({ kind: 'custom', messageKey: 'changePassword.form.passwordBlanks' });
  const confirmErrors = required(confirmPassword);
  if (mismatch) confirmErrors.push({ kind: 'custom', messageKey: 'changePassword.form.passwordsNotEqual' });
  return { oldPassword: required(oldPassword), newPassword: newErrors, confirmPassword: confirmErrors };
}
