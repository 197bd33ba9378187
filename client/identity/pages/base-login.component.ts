import { inject, signal } from '@angular/core';

import { LoggerService } from '../../core/logging/logger.service';
import { LoginService } from '../login.service';

/** What the server registration and the user login share: the service and the failure alert. */
export abstract class BaseLoginComponent {
  protected readonly loginService = inject(LoginService);
  protected readonly logger = inject(LoggerService);

  /** The last submit failed; the alert stays until closed or the next submit. */
  readonly hasLoginErrored = signal(false);

  closeError(): void {
    this.hasLoginErrored.set(false);
  }
}
