import { ChangeDetectionStrategy, Component, computed } from '@angular/core';

import { cutFormTime, timePickerStart } from '../form-dates';
import { FormFieldBase } from './form-field-base';
import { PickerFormFieldComponent } from './picker-form-field.component';

/** A time as "HH:MM" on the 24-hour clock, chosen in a picker. */
@Component({
  selector: 'client-pages-forms-time-form-field',
  imports: [PickerFormFieldComponent],
  template: `
    <client-pages-forms-picker-form-field
      presentation="time"
      icon="time-outline"
      [shown]="shown()"
      [label]="label()"
      [placeholder]="placeholder()"
      [required]="required()"
      [disabled]="disabled()"
      [editable]="editable()"
      [invalid]="invalid()"
      [touched]="touched()"
      [startAt]="startAt"
      (picked)="confirm($event)"
      (leave)="setTouched()"
    />
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TimeFormFieldComponent extends FormFieldBase<string> {
  protected readonly shown = computed(() => cutFormTime(this.value()));
  protected readonly startAt = () => timePickerStart(this.value(), new Date());

  protected confirm(picked: unknown): void {
    this.value.set(cutFormTime(picked) || null);
    this.setTouched();
  }
}
