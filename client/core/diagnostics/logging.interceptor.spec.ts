import { HTTP_INTERCEPTORS, HttpClient, HttpContext, HttpEventType, provideHttpClient, withInterceptorsFromDi } from '@angular/common/http';
import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { TestBed } from '@angular/core/testing';
import { firstValueFrom } from 'rxjs';
import { beforeEach, describe, expect, it } from 'vitest';

import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { HTTP_DIAGNOSTIC_CONTEXT } from './http-diagnostic-context';
import { LoggingInterceptor } from './logging.interceptor';

const MANIFEST = 'https://sync.tamor-sync.test/capsules/syncmanager/api/v1.0/almanac/download/alm-7';

let logger: RecordingLogger;
let http: HttpClient;
let backend: HttpTestingController;

beforeEach(() => {
  logger = new RecordingLogger();
  TestBed.configureTestingModule({
    providers: [
      provideRecordingLogger(logger),
      provideHttpClient(withInterceptorsFromDi()),
      provideHttpClientTesting(),
      { provide: HTTP_INTERCEPTORS, useClass: LoggingInterceptor, multi: true },
    ],
  });
  http = TestBed.inject(HttpClient);
  backend = TestBed.inject(HttpTestingController);
});

const outcomes = () => logger.http.map((entry) => [entry.fields['outcome'], entry.fields['statusCode']]);

describe('LoggingInterceptor', () => {
  it('records a response with endpoint, transport and the caller context, once', async () => {
    const context = new HttpContext().set(HTTP_DIAGNOSTIC_CONTEXT, { context: { almanacUid: 'alm-7', phase: 'fetch_manifest' } });
    const reply = firstValueFrom(http.get(MANIFEST, { headers: { Authorization: 'Bearer s-1' }, context }));
    backend.expectOne(MANIFEST).flush({ identifier: 'alm-7' });
    await reply;

    expect(logger.http).toEqual([
      {
        context: 'LoggingInterceptor',
        fields: {
          almanacUid: 'alm-7',
          phase: 'fetch_manifest',
          outcome: 'success',
          statusCode: 200,
          method: 'GET',
          endpoint: '/api/v1.0/almanac/download/:id',
          transport: 'angular',
          durationMs: expect.any(Number),
        },
      },
    ]);
  });

  it.each([
    { name: 'an HTTP error', answer: { status: 503, statusText: 'Service Unavailable' }, outcome: ['http_error', 503] },
    { name: 'a request that got no response', answer: { status: 0, statusText: 'Unknown Error' }, outcome: ['network_error', 0] },
  ])('records $name with the error', async ({ answer, outcome }) => {
    const reply = firstValueFrom(http.get(MANIFEST)).catch((error: unknown) => error);
    const request = backend.expectOne(MANIFEST);
    if (answer.status === 0) request.error(new ProgressEvent('error'), answer);
    else request.flush('down', answer);
    const error = await reply;

    expect(outcomes()).toEqual([outcome]);
    expect(logger.http[0]!.error).toBe(error);
  });

  it('records a refused reply as refused', async () => {
    const isApplicationFailure = (body: unknown) => (body as { ok: boolean }).ok === false;
    const context = new HttpContext().set(HTTP_DIAGNOSTIC_CONTEXT, { isApplicationFailure });
    const reply = firstValueFrom(http.post(MANIFEST, {}, { context }));
    backend.expectOne(MANIFEST).flush({ ok: false });
    await reply;

    expect(outcomes()).toEqual([['application_error', 200]]);
  });

  it('ignores progress events and records the final response only', async () => {
    const events: HttpEventType[] = [];
    const done = new Promise<void>((resolve) =>
      http.get(MANIFEST, { observe: 'events', reportProgress: true }).subscribe({
        next: (event) => events.push(event.type),
        complete: resolve,
      }),
    );
    const request = backend.expectOne(MANIFEST);
    request.event({ type: HttpEventType.DownloadProgress, loaded: 10, total: 100 });
    expect(logger.http).toEqual([]);
    request.flush({});
    await done;

    expect(events).toContain(HttpEventType.DownloadProgress);
    expect(outcomes()).toEqual([['success', 200]]);
  });

  it('records a request given up before its response as canceled, once', () => {
    const subscription = http.get(MANIFEST).subscribe();
    const request = backend.expectOne(MANIFEST);

    subscription.unsubscribe();

    expect(request.cancelled).toBe(true);
    expect(outcomes()).toEqual([['canceled', undefined]]);
  });

  it('does nothing before the request is subscribed', () => {
    http.get(MANIFEST);
    backend.expectNone(MANIFEST);
    expect(logger.http).toEqual([]);
  });
});
