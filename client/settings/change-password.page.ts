import { ChangeDetectionStrategy, Component } from '@angular/core';
import { TranslocoPipe } from '@jsverse/transloco';

import { ChangePasswordFormComponent } from '../identity/change-password/change-password-form.component';

/** The password change the user chose to make; the settings stay where they are afterwards. */
@Component({
  selector: 'client-pages-settings-change-password',
  imports: [ChangePasswordFormComponent, TranslocoPipe],
  template: `
    <div class="settings-heading">
      <h2>{{ 'pageHeader.changePassword' | transloco }}</h2>
    </div>
    <div class="settings-body">
      <tamorlink-ui-components-change-password-form />
    </div>
  `,
  styleUrl: './settings-child-page.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ChangePasswordPage {}
