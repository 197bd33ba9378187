import { ChangeDetectionStrategy, Component, input } from '@angular/core';
import { IonIcon } from '../../core/ionic/ionic';

import type { PasswordRuleResult } from '../../core/user/user.store';

/** The server's password rules, each met (green check) or broken (red warning). */
@Component({
  selector: 'tamorlink-ui-components-change-password-new-password-errors',
  imports: [IonIcon],
  template: `
    @for (rule of errors(); track $index) {
      <div [class]="'error type-' + rule.type">
        <ion-icon [name]="rule.type === 'correct' ? 'checkmark-outline' : 'warning-outline'" aria-hidden="true" />
        <span>{{ rule.msg }}</span>
      </div>
    }
  `,
  styles: `
    .error {
      display: flex;
      align-items: center;
      gap: 8px;
    }
    .type-correct {
      color: var(--qv-success-text);
    }
    .type-error {
      color: var(--qv-message-danger-text);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ChangePasswordNewPasswordErrorsComponent {
  readonly errors = input.required<readonly PasswordRuleResult[]>();
}
