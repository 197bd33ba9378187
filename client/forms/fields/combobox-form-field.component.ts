import { ChangeDetectionStrategy, Component, input } from '@angular/core';
import { IonSelectOption } from '../../core/ionic/ionic';
import { IonSelect } from 'ionic-standalone-part/directives/select';
import { TranslocoPipe } from '@jsverse/transloco';

import type { SyncFormFieldOption } from '../forms.model';
import { FieldLabelComponent } from './field-label.component';
import { FormFieldBase } from './form-field-base';

/** A choice among the field's options: each shows its name and stores its value. */
@Component({
  selector: 'client-pages-forms-combobox-form-field',
  imports: [IonSelect, IonSelectOption, FieldLabelComponent, TranslocoPipe],
  template: `
    <ion-select
      class="form-input"
      fill="solid"
      labelPlacement="floating"
      interface="alert"
      [interfaceOptions]="{ cssClass: 'select-alert' }"
      [okText]="'genericButtons.ok' | transloco"
      [cancelText]="'genericButtons.cancel' | transloco"
      [value]="value()"
      [placeholder]="placeholder()"
      [disabled]="disabled() || readonly()"
      [class.ng-invalid]="invalid()"
      [class.ng-touched]="touched()"
      [class.ion-invalid]="invalid()"
      [class.ion-touched]="touched()"
      (ionChange)="value.set($any($event).detail.value)"
      (ionBlur)="setTouched()"
      (ionDismiss)="setTouched()"
      (touchend)="setTouched()"
    >
      <client-pages-forms-field-label slot="label" [label]="label()" [required]="required()" />
      @for (option of options(); track $index) {
        <ion-select-option [value]="option.value">{{ option.name }}</ion-select-option>
      }
    </ion-select>
  `,
  styleUrl: './form-fields.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ComboboxFormFieldComponent extends FormFieldBase<unknown> {
  readonly options = input<readonly SyncFormFieldOption[]>([]);
}
