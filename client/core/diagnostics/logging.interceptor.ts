import { HttpEvent, HttpHandler, HttpInterceptor, HttpRequest, HttpResponse } from '@angular/common/http';
import { Injectable, inject } from '@angular/core';
import { Observable } from 'rxjs';

import { LoggerService } from '../logging/logger.service';
import { HTTP_DIAGNOSTIC_CONTEXT } from './http-diagnostic-context';
import { createHttpDiagnosticsLogger } from './http-diagnostics-logger';
import { httpOutcomeFromError, httpOutcomeFromStatus } from './http-outcome';

/** One diagnostics record for every request of the webview's HTTP client. */
@Injectable()
export class LoggingInterceptor implements HttpInterceptor {
  private readonly logger = inject(LoggerService);

  intercept(request: HttpRequest<unknown>, next: HttpHandler): Observable<HttpEvent<unknown>> {
    return new Observable<HttpEvent<unknown>>((subscriber) => {
      const options = request.context.get(HTTP_DIAGNOSTIC_CONTEXT);
      const write = createHttpDiagnosticsLogger(
        this.logger,
        'LoggingInterceptor',
        request.method,
        request.url,
        'angular',
        options.context,
      );
      let recorded = false;
      const record: typeof write = (fields, error) => {
        if (recorded) return;
        recorded = true;
        write(fields, error);
      };
      const forwarded = next.handle(request).subscribe({
        next: (event) => {
          if (event instanceof HttpResponse) {
            record(httpOutcomeFromStatus(event.status, event.body, options.isApplicationFailure));
          }
          subscriber.next(event);
        },
        error: (error: unknown) => {
          record(httpOutcomeFromError(error), error);
          subscriber.error(error);
        },
        complete: () => subscriber.complete(),
      });
      return () => {
        // Unsubscribed before the response: the caller gave the request up.
        record({ outcome: 'canceled' });
        forwarded.unsubscribe();
      };
    });
  }
}
