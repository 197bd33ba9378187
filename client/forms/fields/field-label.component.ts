import { ChangeDetectionStrategy, Component, input } from '@angular/core';

/** A field's label with the mark of a required field. */
@Component({
  selector: 'client-pages-forms-field-label',
  template: `{{ label() }}@if (required()) {<span class="required-mark"> *</span>}`,
  styles: `
    .required-mark {
      color: var(--ion-color-danger);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FieldLabelComponent {
  readonly label = input('');
  readonly required = input(false);
}
