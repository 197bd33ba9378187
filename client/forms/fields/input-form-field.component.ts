import { ChangeDetectionStrategy, Component } from '@angular/core';
import { IonInput } from 'ionic-standalone-part/directives/input';

import { FieldLabelComponent } from './field-label.component';
import { FormFieldBase } from './form-field-base';

/** A text or number input, updated on every keystroke. */
@Component({
  selector: 'client-pages-forms-input-form-field',
  imports: [IonInput, FieldLabelComponent],
  template: `
    <ion-input
      class="form-input"
      fill="solid"
      labelPlacement="floating"
      [type]="inputType() === 'number' ? 'number' : 'text'"
      [value]="value() ?? ''"
      [placeholder]="placeholder()"
      [disabled]="disabled()"
      [readonly]="readonly()"
      [class.ng-invalid]="invalid()"
      [class.ng-touched]="touched()"
      [class.ion-invalid]="invalid()"
      [class.ion-touched]="touched()"
      (ionInput)="updateValue($event)"
      (ionBlur)="setTouched()"
      (touchend)="setTouched()"
    >
      <client-pages-forms-field-label slot="label" [label]="label()" [required]="required()" />
    </ion-input>
  `,
  styleUrl: './form-fields.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class InputFormFieldComponent extends FormFieldBase<string | number> {}
