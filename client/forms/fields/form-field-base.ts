import { Directive, input, model } from '@angular/core';

import { toFormNumber } from '../form-values';

/** What every editable field component shares; the form model binds its slot to these members. */
@Directive()
export abstract class FormFieldBase<T = unknown> {
  readonly value = model<T | null>(null);
  readonly touched = model(false);
  readonly required = input(false);
  readonly disabled = input(false);
  readonly readonly = input(false);
  readonly invalid = input(false);
  readonly inputType = input('text');
  readonly label = input.required<string>();
  readonly placeholder = input('');

  /** The event target's value; a number input's as a number, or null when it gives none. */
  updateValue(event: Event): void {
    const raw = (event.target as { value?: unknown } | null)?.value ?? null;
    this.value.set((this.inputType() === 'number' ? toFormNumber(raw) : raw) as T | null);
  }

  setTouched(): void {
    this.touched.set(true);
  }

  /** Neither disabled nor read-only. */
  editable(): boolean {
    return !this.disabled() && !this.readonly();
  }
}
