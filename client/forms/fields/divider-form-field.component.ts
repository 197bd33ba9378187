import { ChangeDetectionStrategy, Component, input } from '@angular/core';

/** A divider between parts of a group, with its label when it has one. */
@Component({
  selector: 'client-pages-forms-divider-form-field',
  template: `
    @if (label()) {
      <div class="divider-label">{{ label() }}</div>
    }
    <hr />
  `,
  styles: `
    :host {
      display: block;
      padding: 8px 0;
    }
    .divider-label {
      font-weight: bold;
    }
    hr {
      border: 0;
      border-top: 1px solid var(--ion-color-medium);
      margin: 8px 0;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DividerFormFieldComponent {
  readonly label = input<string>();
}
