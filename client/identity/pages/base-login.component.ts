import { inject, signal } from '@angular/core';

import { LoggerService } from '../../core/logging/logger.service';
import { LoginService, ServerNotReachedError, UnexpectedServerReplyError } from '../login.service';

/** What the server registration and the user login share: the service and the failure alert. */
export abstract class BaseLoginComponent {
  protected readonly loginService = inject(LoginService);
  protected readonly logger = inject(LoggerService);

  /** The text key of a failure the server itself gave: the credentials were refused. */
  protected abstract readonly rejectionText: string;

  /** The last submit failed; the alert stays until closed or the next submit. */
  readonly hasLoginErrored = signal(false);
  /** The text key saying why the last submit failed. */
  readonly failureText = signal('');

  closeError(): void {
    this.hasLoginErrored.set(false);
  }

  // Only the server's own refusal blames the credentials.
  protected showFailure(error: unknown): void {
    this.failureText.set(
      error instanceof ServerNotReachedError
        ? 'loginForm.serverNotReached'
        : error instanceof UnexpectedServerReplyError
          ? 'loginForm.unexpectedReply'
          : this.rejectionText,
    );
    this.hasLoginErrored.set(true);
  }
}
