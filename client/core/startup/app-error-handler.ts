import { ErrorHandler, Injectable, inject } from '@angular/core';

import { LogLevel } from '../logging/log-level';
import { RemoteLoggerService } from '../logging/remote-logger.service';

/** Hands every uncaught error to the remote log before the console sees it. */
@Injectable()
export class AppErrorHandler extends ErrorHandler {
  private readonly remote = inject(RemoteLoggerService);

  override handleError(error: unknown): void {
    this.remote.log('Angular application error', error, LogLevel.Error);
    super.handleError(error);
  }
}
