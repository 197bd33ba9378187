import { inject, signal } from '@angular/core';

import { LoggerService } from '../../core/logging/logger.service';
import { LoginService, ServerNotReachedError } from '../login.service';

/** What the server registration and the user login share: the service and the failure alert. */
export abstract class BaseLoginComponent {
  protected readonly loginService = inject(LoginService);
  protected readonly logger = inject(LoggerService);

  /** The last submit failed; the alert stays until closed or the next submit. */
  readonly hasLoginErrored = signal(false);
  /** The last failure never reached the server: the credentials are not to blame. */
  readonly serverNotReached = signal(false);

  closeError(): void {
    this.hasLoginErrored.set(false);
    this.serverNotReached.set(false);
  }

  protected showFailure(error: unknown): void {
    this.serverNotReached.set(error instanceof ServerNotReachedError);
    this.hasLoginErrored.set(true);
  }
}
