import { type HttpClient, HttpContext, type HttpEvent, HttpEventType, HttpHeaders } from '@angular/common/http';
import { Observable, type Subscriber, type Subscription, timeout } from 'rxjs';

import type { DiagnosticRecord } from '../../core/diagnostics/diagnostic-record';
import { HTTP_DIAGNOSTIC_CONTEXT } from '../../core/diagnostics/http-diagnostic-context';

export const BACKEND_PATH = '/capsules/syncmanager/backend';

export interface ManifestRequest {
  readonly serverUrl: string | undefined;
  readonly syncSecret: string | undefined;
  readonly identifier: string;
  readonly diagnostic: DiagnosticRecord;
  /** A server that sends nothing for this long fails the request. */
  readonly stallMs: number;
}

/** The manifest's GET through the webview's HTTP client, with its download progress as events. */
export function manifestEvents(http: HttpClient, request: ManifestRequest): Observable<HttpEvent<unknown>> {
  const url = `https://${request.serverUrl}${BACKEND_PATH}/api/v1.0/almanac/download/${encodeURIComponent(request.identifier)}`;
  const context = new HttpContext().set(HTTP_DIAGNOSTIC_CONTEXT, { context: request.diagnostic });
  return http
    .get(url, {
      headers: new HttpHeaders({ Authorization: `Bearer ${request.syncSecret ?? ''}` }),
      observe: 'events',
      reportProgress: true,
      responseType: 'json',
      context,
    })
    .pipe(timeout({ each: request.stallMs }));
}

/** The webview opens no more connections to one host at once; a request beyond waits unseen. */
export const WEBVIEW_CONNECTIONS_PER_HOST = 6;

/**
 * Lets at most `size` of the observables it admits be subscribed at once; the others wait their
 * turn in order. A request held back in the webview's own queue would spend its stall limit
 * there, so the limit starts only when its turn comes.
 */
export class ConnectionSlots {
  private open = 0;
  private readonly waiting: (() => void)[] = [];

  constructor(private readonly size: number) {}

  admit<T>(source: Observable<T>): Observable<T> {
    return new Observable<T>((subscriber) => {
      let held = false;
      let inner: Subscription | undefined;
      const release = () => {
        if (!held) return;
        held = false;
        this.open--;
        this.waiting.shift()?.();
      };
      const start = () => {
        held = true;
        this.open++;
        inner = source.subscribe({
          next: (value) => subscriber.next(value),
          error: (error: unknown) => {
            release();
            subscriber.error(error);
          },
          complete: () => {
            release();
            subscriber.complete();
          },
        });
      };
      if (this.open < this.size) start();
      else this.waiting.push(start);
      return () => {
        const at = this.waiting.indexOf(start);
        if (at >= 0) this.waiting.splice(at, 1);
        inner?.unsubscribe();
        release();
      };
    });
  }
}

/**
 * A manifest asked for ahead of its task, while the run's earlier tasks wait on the network. Its
 * task takes the events later: first the head and the latest progress seen so far, then the rest
 * as they come, so the progress shown starts where the download is.
 */
export class EarlyManifest {
  private head: HttpEvent<unknown> | undefined;
  private latest: HttpEvent<unknown> | undefined;
  private ended: { readonly body: HttpEvent<unknown> } | { readonly error: unknown } | undefined;
  private taker: Subscriber<HttpEvent<unknown>> | undefined;
  private readonly subscription: Subscription;

  /** `askedWith` names the server and credentials it was asked with. */
  constructor(
    events: Observable<HttpEvent<unknown>>,
    readonly askedWith: string,
  ) {
    this.subscription = events.subscribe({
      next: (event) => {
        if (event.type === HttpEventType.ResponseHeader) this.head = event;
        else if (event.type === HttpEventType.DownloadProgress) this.latest = event;
        else if (event.type === HttpEventType.Response) this.ended = { body: event };
        else return;
        if (event.type !== HttpEventType.Response) this.taker?.next(event);
      },
      error: (error: unknown) => {
        this.ended = { error };
        this.taker?.error(error);
      },
      complete: () => this.finish(),
    });
  }

  /** Once: what has come so far, then the rest. */
  events(): Observable<HttpEvent<unknown>> {
    return new Observable<HttpEvent<unknown>>((subscriber) => {
      if (this.head) subscriber.next(this.head);
      if (this.latest) subscriber.next(this.latest);
      if (this.ended && 'error' in this.ended) {
        subscriber.error(this.ended.error);
        return;
      }
      this.taker = subscriber;
      if (this.subscription.closed) this.finish();
      return () => {
        this.taker = undefined;
        this.cancel();
      };
    });
  }

  /** Drops the request if it is still under way. */
  cancel(): void {
    this.subscription.unsubscribe();
  }

  private finish(): void {
    const taker = this.taker;
    if (!taker || !this.ended || !('body' in this.ended)) return;
    this.taker = undefined;
    taker.next(this.ended.body);
    taker.complete();
  }
}

/** The manifests of one run asked for early, by almanac identifier; each is taken at most once. */
export class EarlyManifests {
  private readonly byIdentifier = new Map<string, EarlyManifest>();

  add(identifier: string, manifest: EarlyManifest): void {
    this.byIdentifier.get(identifier)?.cancel();
    this.byIdentifier.set(identifier, manifest);
  }

  /** The manifest asked for early with the same server and credentials, if any. */
  take(identifier: string, askedWith: string): EarlyManifest | undefined {
    const manifest = this.byIdentifier.get(identifier);
    this.byIdentifier.delete(identifier);
    if (manifest?.askedWith === askedWith) return manifest;
    manifest?.cancel();
    return undefined;
  }

  /** The run is over: whatever nobody took is dropped. */
  cancelAll(): void {
    for (const manifest of this.byIdentifier.values()) manifest.cancel();
    this.byIdentifier.clear();
  }
}
