import { DestroyRef, Injectable, inject, signal } from '@angular/core';

/** Whether the device is online, as the webview sees it. */
@Injectable({ providedIn: 'root' })
export class NetworkStatusService {
  private readonly onlineState = signal(globalThis.navigator?.onLine ?? true);

  readonly isOnline = this.onlineState.asReadonly();

  constructor() {
    const listening = new AbortController();
    globalThis.addEventListener?.('online', () => this.onlineState.set(true), { signal: listening.signal });
    globalThis.addEventListener?.('offline', () => this.onlineState.set(false), { signal: listening.signal });
    inject(DestroyRef).onDestroy(() => listening.abort());
  }
}
