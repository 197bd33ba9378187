import { Injectable, computed, effect, inject, untracked } from '@angular/core';

import { IdentityStore } from '../../identity/identity.store';
import { LoggerService } from '../logging/logger.service';

/**
 * Keeps the screen on through the webview's screen wake lock while the server's identity asks
 * for it. The webview drops the lock whenever the page is hidden, so it is asked for again when
 * the page returns.
 */
@Injectable({ providedIn: 'root' })
export class KeepAwakeService {
  private readonly logger = inject(LoggerService);
  private lock: WakeLockSentinel | undefined;
  private renewing: AbortController | undefined;
  // One change after the other: a quick true-false-true must end holding the lock.
  private applying: Promise<void> = Promise.resolve();

  constructor() {
    const identity = inject(IdentityStore);
    const wanted = computed(() => identity.options().preventDisplayStandby === true);
    effect(() => {
      const keep = wanted();
      untracked(() => {
        this.applying = this.applying.then(() => (keep ? this.keepAwake() : this.allowSleep())).catch(() => undefined);
      });
    });
  }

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
      // A renewal while the old lock still holds (a full-screen change) must not leave that one
      // behind, or letting go later would keep the screen on.
      const previous = this.lock;
      this.lock = lock;
      if (previous && previous !== lock && !previous.released) await previous.release().catch(() => undefined);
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
