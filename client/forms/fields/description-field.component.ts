import { ChangeDetectionStrategy, Component, input } from '@angular/core';

/** A text of the form, not edited: its label and below it its default value. */
@Component({
  selector: 'client-pages-forms-description-field',
  template: `
    <div class="description-label">{{ label() }}</div>
    <div class="description-text">{{ text() ?? '' }}</div>
  `,
  styles: `
    :host {
      display: block;
      padding: 8px 0;
    }
    .description-label {
      font-weight: bold;
      margin-bottom: 4px;
    }
    .description-text {
      white-space: pre-wrap;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DescriptionFieldComponent {
  readonly label = input('');
  readonly text = input<unknown>();
}
