import { ChangeDetectionStrategy, Component, computed, forwardRef, input, signal } from '@angular/core';
import { type ControlValueAccessor, NG_VALUE_ACCESSOR } from '@angular/forms';
import { IonInput } from 'ionic-standalone-part/directives/input';

import { parseTrainNumber } from './drive-config-values';

/** A train number; text that is no whole number from 1 gives null and is marked invalid. */
@Component({
  selector: 'tamorlink-ui-components-drive-config-number-input',
  imports: [IonInput],
  providers: [{ provide: NG_VALUE_ACCESSOR, useExisting: forwardRef(() => DriveConfigNumberInputComponent), multi: true }],
  template: `
    <ion-input
      class="drive-config-number"
      type="text"
      inputmode="numeric"
      labelPlacement="floating"
      [label]="label()"
      [value]="text()"
      [disabled]="isDisabled()"
      [class.ion-invalid]="invalid()"
      [class.ion-touched]="invalid()"
      (ionInput)="typed($any($event).detail.value)"
    />
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DriveConfigNumberInputComponent implements ControlValueAccessor {
  readonly label = input('');
  readonly disabled = input(false);

  protected readonly text = signal('');
  private readonly formDisabled = signal(false);
  protected readonly isDisabled = computed(() => this.disabled() || this.formDisabled());
  protected readonly invalid = computed(() => this.text().trim() !== '' && parseTrainNumber(this.text()) === null);
  private onChange: (value: number | null) => void = () => undefined;
  private onTouched: () => void = () => undefined;

  protected typed(text: string | null | undefined): void {
    this.text.set(text ?? '');
    this.onChange(parseTrainNumber(text));
    this.onTouched();
  }

  writeValue(value: number | null): void {
    // Kept as typed while it denotes the same number.
    if (parseTrainNumber(this.text()) !== value) this.text.set(value === null || value === undefined ? '' : String(value));
  }
  registerOnChange(fn: (value: number | null) => void): void {
    this.onChange = fn;
  }
  registerOnTouched(fn: () => void): void {
    this.onTouched = fn;
  }
  setDisabledState(disabled: boolean): void {
    this.formDisabled.set(disabled);
  }
}
