import { ChangeDetectionStrategy, Component, computed } from '@angular/core';

import { confirmedFormDate, datePickerStart, showFormDate } from '../form-dates';
import { FormFieldBase } from './form-field-base';
import { PickerFormFieldComponent } from './picker-form-field.component';

/** A date as "DD.MM.YYYY", chosen in a picker. */
@Component({
  selector: 'client-pages-forms-date-form-field',
  imports: [PickerFormFieldComponent],
  template: `
    <client-pages-forms-picker-form-field
      presentation="date"
      icon="calendar-outline"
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
export class DateFormFieldComponent extends FormFieldBase<string> {
  protected readonly shown = computed(() => showFormDate(this.value()));
  protected readonly startAt = () => datePickerStart(this.value(), new Date());

  protected confirm(picked: unknown): void {
    this.value.set(confirmedFormDate(picked));
    this.setTouched();
  }
}
