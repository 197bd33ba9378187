import { ChangeDetectionStrategy, Component, computed } from '@angular/core';
import { IonTextarea } from 'ionic-standalone-part/directives/textarea';

import { FieldLabelComponent } from './field-label.component';
import { FormFieldBase } from './form-field-base';

/** A text area, updated when it reports a change; a value that is no text shows as its JSON text. */
@Component({
  selector: 'client-pages-forms-text-area-form-field',
  imports: [IonTextarea, FieldLabelComponent],
  template: `
    <ion-textarea
      class="form-input"
      fill="solid"
      labelPlacement="floating"
      [autoGrow]="true"
      [rows]="3"
      [value]="shown()"
      [placeholder]="placeholder()"
      [disabled]="disabled()"
      [readonly]="readonly()"
      [class.ng-invalid]="invalid()"
      [class.ng-touched]="touched()"
      [class.ion-invalid]="invalid()"
      [class.ion-touched]="touched()"
      (ionChange)="updateValue($event)"
      (ionInput)="updateValue($event)"
      (ionBlur)="setTouched()"
      (touchend)="setTouched()"
    >
      <client-pages-forms-field-label slot="label" [label]="label()" [required]="required()" />
    </ion-textarea>
  `,
  styleUrl: './form-fields.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TextAreaFormFieldComponent extends FormFieldBase<unknown> {
  protected readonly shown = computed(() => {
    const value = this.value();
    if (value === null || value === undefined) return '';
    return typeof value === 'string' ? value : JSON.stringify(value);
  });
}
