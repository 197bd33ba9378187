export type LoginFieldType = 'text' | 'password' | 'email';

/** One input of the login form. */
export interface LoginField {
  /** The key of the field's value in the submitted record. */
  readonly name: string;
  /** Text key of the label. */
  readonly label: string;
  readonly type: LoginFieldType;
  readonly initialValue?: string;
  readonly placeholder?: string;
  /** The value, trimmed, must be a bare host name; a note says so while typing. */
  readonly hostName?: boolean;
}

export type LoginFormValues = Record<string, string>;

// At most 254 characters in all and at most 64 before the "@".
export const EMAIL_PATTERN = /^(?=.{1,254}$)(?=.{1,64}@)[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}$/;
