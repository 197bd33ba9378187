// Stand-in: replaced when the device and window services land.
import { Injectable, signal } from '@angular/core';

@Injectable({ providedIn: 'root' })
export class NetworkStatusService {
  private readonly onlineState = signal(globalThis.navigator?.onLine ?? true);

  readonly online = this.onlineState.asReadonly();

  constructor() {
    globalThis.addEventListener?.('online', () => this.onlineState.set(true));
    globalThis.addEventListener?.('offline', () => this.onlineState.set(false));
  }
}
