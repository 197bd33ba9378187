import { ChangeDetectionStrategy, Component, input } from '@angular/core';
import { IonIcon } from '../../core/ionic/ionic';

/** Failure texts of the password change, each with a warning sign. */
@Component({
  selector: 'tamorlink-ui-components-change-password-form-errors',
  imports: [IonIcon],
  template: `
    @for (message of errorMessages(); track $index) {
      <div class="form-error"><ion-icon name="warning-outline" aria-hidden="true" /><span>{{ message }}</span></div>
    }
  `,
  styles: `
    .form-error {
      display: flex;
      align-items: center;
      gap: 8px;
      color: var(--ion-color-danger);
      font-size: 16px;
      font-weight: bold;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ChangePasswordFormErrorsComponent {
  readonly errorMessages = input.required<readonly string[]>();
}
