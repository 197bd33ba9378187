import { Injectable, inject } from '@angular/core';

import { LoggerService } from '../logging/logger.service';

/**
 * Keeps the screen on through the webview's screen wake lock. The webview drops the lock
 * whenever the page is hidden, so it is asked for again when the page returns.
 */
@Injectable({ providedIn: 'root' })
export class KeepAwakeService {
  private readonly logger = inject(LoggerService);
  private lock: WakeLockSentinel | undefined;
  private renewing: AbortController | undefined;

  async isSupported(): Promise<boolean> {
    return typeof navigator !== 'undefined' && 'wakeLock' in navigator && typeof navigator.wakeLock?.request === 'function';
  }

  async keepAwake(): Promise<void> {
    if (!(await this.isSupported())) return;
    await this.release();
    this.renewing?.abort();
    const renewing = new AbortController();
    this.renewing = renewing;
    const renew = () => {
      if (document.visibilityState !== 'hidden') void this.request();
    };
    document.addEventListener('visibilitychange', renew, { signal: renewing.signal });
    document.addEventListener('fullscreenchange', renew, { signal: renewing.signal });
    await this.request();
  }

  async allowSleep(): Promise<void> {
    this.renewing?.abort();
    this.renewing = undefined;
    await this.release();
  }

  async isKeptAwake(): Promise<boolean> {
    return this.lock !== undefined && !this.lock.released;
  }

  private async request(): Promise<void> {
    try {
      const lock = await navigator.wakeLock.request('screen');
      if (!this.renewing) {
        // allowSleep came while the request was on its way.
        await lock.release();
        return;
      }
      this.lock = lock;
    } catch (error) {
      this.logger.error('KeepAwakeService', 'Failed to execute wake lock request.', error);
    }
  }

  private async release(): Promise<void> {
    const lock = this.lock;
    this.lock = undefined;
    if (lock && !lock.released) await lock.release().catch(() => undefined);
  }
}
