import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { ActivatedRoute, Router } from '@angular/router';
import { TranslocoPipe } from '@jsverse/transloco';

import { UserStore } from '../../../core/user/user.store';
import { AlertBoxComponent } from '../../../ui-components/alert-box/alert-box.component';
import { SupportModeActivationButtonComponent } from '../../support-mode/support-mode-activation-button.component';
import { BaseLoginComponent } from '../base-login.component';
import { LoginField, LoginFormValues } from '../login-form/login-field';
import { LoginFormComponent } from '../login-form/login-form.component';

export function userLoginFields(email = ''): readonly LoginField[] {
  return [
    { name: 'email', label: 'loginForm.userLogin.email-id', type: 'email', initialValue: email },
    { name: 'password', label: 'loginForm.userLogin.password', type: 'password' },
  ];
}

/** The login of a user on a registered device. */
@Component({
  selector: 'client-pages-login-user-login',
  imports: [AlertBoxComponent, LoginFormComponent, SupportModeActivationButtonComponent, TranslocoPipe],
  templateUrl: './user-login.component.html',
  styleUrl: '../login-step.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class UserLoginComponent extends BaseLoginComponent {
  readonly fields: readonly LoginField[];
  protected readonly rejectionText = 'loginForm.userLogin.errorMessage';

  constructor() {
    super();
    const route = inject(ActivatedRoute);
    const email = route.snapshot.queryParamMap.get('email');
    this.fields = userLoginFields(email ?? '');
    // Known users pick their profile first; the choice comes back here with the parameter set.
    if (inject(UserStore).hasKnownUsers() && email === null) {
      void inject(Router).navigate(['..', 'selection'], { relativeTo: route, replaceUrl: true });
    }
  }

  async login({ email, password }: LoginFormValues): Promise<void> {
    this.closeError();
    try {
      // A success needs nothing more here: the frame leaves the login once the user is set.
      await this.loginService.doLogin(email, password);
    } catch (error) {
      this.logger.error('UserLoginComponent', 'User login failed', error);
      this.showFailure(error);
    }
  }
}
