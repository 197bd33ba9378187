import { ChangeDetectionStrategy, Component } from '@angular/core';
import { IonCheckbox } from 'ionic-standalone-part/directives/checkbox';

import { FieldLabelComponent } from './field-label.component';
import { FormFieldBase } from './form-field-base';

/** A box at the start with the label after it; the value is true while ticked. */
@Component({
  selector: 'client-pages-forms-checkbox-form-field',
  imports: [IonCheckbox, FieldLabelComponent],
  template: `
    <ion-checkbox
      labelPlacement="end"
      justify="start"
      [checked]="value() === true"
      [disabled]="disabled() || readonly()"
      [class.ng-invalid]="invalid()"
      [class.ng-touched]="touched()"
      (ionChange)="value.set($any($event).detail.checked)"
      (ionBlur)="setTouched()"
      (touchend)="setTouched()"
    >
      <span class="checkbox-label"><client-pages-forms-field-label [label]="label()" [required]="required()" /></span>
    </ion-checkbox>
  `,
  styles: `
    :host {
      display: block;
      padding: 16px 0;
    }
    .checkbox-label {
      white-space: normal;
    }
    ion-checkbox.ng-invalid.ng-touched {
      --border-color: var(--ion-color-danger);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class CheckboxFormFieldComponent extends FormFieldBase<boolean> {}
