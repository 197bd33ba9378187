import { ChangeDetectionStrategy, Component } from '@angular/core';
import { TranslocoPipe } from '@jsverse/transloco';

import { AlertBoxComponent } from '../../../ui-components/alert-box/alert-box.component';
import { SupportModeActivationButtonComponent } from '../../support-mode/support-mode-activation-button.component';
import { BaseLoginComponent } from '../base-login.component';
import { LoginField, LoginFormValues } from '../login-form/login-field';
import { LoginFormComponent } from '../login-form/login-form.component';

export const SERVER_LOGIN_FIELDS: readonly LoginField[] = [
  { name: 'server', label: 'loginForm.serverLogin.serverAddress', type: 'text', hostName: true },
  { name: 'registrationPassword', label: 'loginForm.serverLogin.serverPassword', type: 'password' },
];

/** The one-time registration of the device at a sync server. */
@Component({
  selector: 'client-pages-login-server-login',
  imports: [AlertBoxComponent, LoginFormComponent, SupportModeActivationButtonComponent, TranslocoPipe],
  templateUrl: './server-login.component.html',
  styleUrl: '../login-step.scss',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ServerLoginComponent extends BaseLoginComponent {
  readonly fields = SERVER_LOGIN_FIELDS;
  protected readonly rejectionText = 'loginForm.serverLogin.errorMessage';
  /** Set when a stored registration is there but cannot be used: the reason it is asked for again. */
  readonly unusableRegistrationServer = this.loginService.unusableRegistrationServer;

  async register({ server, registrationPassword }: LoginFormValues): Promise<void> {
    this.closeError();
    try {
      // A success moves the login page on to the user login by itself.
      await this.loginService.registerDevice(server, registrationPassword);
    } catch (error) {
      this.logger.error('ServerLoginComponent', 'Login failed', error);
      this.showFailure(error);
    }
  }
}
