import { ChangeDetectionStrategy, Component, input } from '@angular/core';
import { type FieldTree, FormField } from '@angular/forms/signals';

import type { SyncFormField } from '../forms.model';
import { CheckboxFormFieldComponent } from './checkbox-form-field.component';
import { ComboboxFormFieldComponent } from './combobox-form-field.component';
import { DateFormFieldComponent } from './date-form-field.component';
import { DescriptionFieldComponent } from './description-field.component';
import { DividerFormFieldComponent } from './divider-form-field.component';
import { FileUploadFormFieldComponent } from './file-upload-form-field.component';
import { InputFormFieldComponent } from './input-form-field.component';
import { SignatureFormFieldComponent } from './signature-form-field.component';
import { TextAreaFormFieldComponent } from './text-area-form-field.component';
import { TimeFormFieldComponent } from './time-form-field.component';

/** The component of a field's type; an editable one only while the form model has its slot. */
@Component({
  selector: 'client-pages-forms-form-switcher',
  imports: [
    FormField,
    CheckboxFormFieldComponent,
    ComboboxFormFieldComponent,
    DateFormFieldComponent,
    DescriptionFieldComponent,
    DividerFormFieldComponent,
    FileUploadFormFieldComponent,
    InputFormFieldComponent,
    SignatureFormFieldComponent,
    TextAreaFormFieldComponent,
    TimeFormFieldComponent,
  ],
  template: `
    @let field = syncFormField();
    @let label = field.label ?? '';
    @let placeholder = field.placeHolder ?? '';
    @switch (field.type) {
      @case ('displayfield') {
        <client-pages-forms-description-field [label]="label" [text]="field.defaultValue" />
      }
      @case ('fieldcontainer') {
        <client-pages-forms-divider-form-field [label]="field.label" />
      }
      @default {
        @if (formData(); as slot) {
          @switch (field.type) {
            @case ('textfield') {
              <client-pages-forms-input-form-field [formField]="$any(slot)" [label]="label" [placeholder]="placeholder" />
            }
            @case ('numberfield') {
              <client-pages-forms-input-form-field [formField]="$any(slot)" inputType="number" [label]="label" [placeholder]="placeholder" />
            }
            @case ('textarea') {
              <client-pages-forms-text-area-form-field [formField]="$any(slot)" [label]="label" [placeholder]="placeholder" />
            }
            @case ('combobox') {
              <client-pages-forms-combobox-form-field [formField]="$any(slot)" [label]="label" [placeholder]="placeholder" [options]="field.options ?? []" />
            }
            @case ('datefield') {
              <client-pages-forms-date-form-field [formField]="$any(slot)" [label]="label" [placeholder]="placeholder" />
            }
            @case ('timefield') {
              <client-pages-forms-time-form-field [formField]="$any(slot)" [label]="label" [placeholder]="placeholder" />
            }
            @case ('checkbox') {
              <client-pages-forms-checkbox-form-field [formField]="$any(slot)" [label]="label" />
            }
            @case ('fileupload') {
              <client-pages-forms-file-upload-form-field [formField]="$any(slot)" [label]="label" [multiple]="field.multiple ?? false" />
            }
            @case ('signaturepad') {
              <client-pages-forms-signature-form-field [formField]="$any(slot)" [label]="label" />
            }
            @default {
              <div class="unknown-type">Unbekannter Input-Type {{ field.type }}</div>
            }
          }
        } @else if (!editableTypes.includes(field.type)) {
          <div class="unknown-type">Unbekannter Input-Type {{ field.type }}</div>
        }
      }
    }
  `,
  styles: `
    .unknown-type {
      display: flex;
      align-items: center;
      justify-content: center;
      height: 56px;
      background: var(--ion-color-light);
      color: grey;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FormSwitcherComponent {
  readonly syncFormField = input.required<SyncFormField>();
  readonly formData = input<FieldTree<unknown>>();

  protected readonly editableTypes: readonly string[] = ['textfield', 'numberfield', 'textarea', 'combobox', 'datefield', 'timefield', 'checkbox', 'fileupload', 'signaturepad'];
}
