import { ChangeDetectionStrategy, Component } from '@angular/core';
import { TranslocoPipe } from '@jsverse/transloco';

import { ChangePasswordFormComponent } from '../identity/change-password/change-password-form.component';

/** The password change the user chose to make; the settings stay where they are afterwards. */
@Component({
  selector: 'client-pages-settings-change-password',
  imports: [ChangePasswordFormComponent, TranslocoPipe],
  template: `
    <div class="ion-padding">
      <h2>{{ 'pageHeader.changePassword' | transloco }}</h2>
      <tamorlink-ui-components-change-password-form />
    </div>
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ChangePasswordPage {}
