import { DestroyRef, Signal, computed, inject, signal } from '@angular/core';

import { DateService } from '../core/clock/date.service';
import { LoggerService } from '../core/logging/logger.service';
import { SerialChain } from '../core/store/serial-chain';
import type { GeolocationService } from './geolocation.service';
import {
  type CurrentGeolocationOptions,
  FUTURE_TOLERANCE_MS,
  type GeolocationLifecycleState,
  type GeolocationPermissionState,
  type Location,
  type LocationUpdateListener,
  isCurrentLocation,
} from './location';

const SINGLE_POSITION_WAIT_MS = 5_000;
const SINGLE_POSITION_STEP_MS = 500;
const MAX_FAILED_STARTS = 3;
const START_RETRY_BASE_MS = 1_000;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * What every platform shares: the access state, the wanted running state and the lifecycle that
 * follows it one step at a time, start retries, and the in-order delivery to the listeners.
 * A variant supplies the access check, the start and the stop, and hands positions in.
 */
export abstract class BaseGeolocationService implements GeolocationService {
  protected readonly logger = inject(LoggerService);
  private readonly dates = inject(DateService);

  private readonly permission = signal<GeolocationPermissionState>('unknown');
  private readonly lifecycle = signal<GeolocationLifecycleState>('stopped');
  private readonly lastLocation = signal<Location | null>(null);
  private readonly acceptedCount = signal(0);
  private readonly subscribers = signal<ReadonlySet<string>>(new Set());
  // Wrapped so the same function added twice counts twice and is removed once.
  private listeners: { readonly listener: LocationUpdateListener }[] = [];

  private wanted = false;
  private failedStarts = 0;
  private retryTimer: ReturnType<typeof setTimeout> | undefined;
  private readonly lifecycleChain = new SerialChain();
  private readonly deliveryChain = new SerialChain();
  private readyCheckRunning = false;
  private readyCheckAgain = false;
  protected destroyed = false;
  private halted = false;
  private requestNumber = 0;

  readonly geolocationPermissionState = this.permission.asReadonly();
  readonly geolocationServiceReady = computed(() => this.permission() === 'allowed');
  readonly geolocationLifecycleState = this.lifecycle.asReadonly();
  readonly geolocationRunning = computed(() => this.lifecycle() === 'running');
  readonly lastGeolocation = this.lastLocation.asReadonly();
  readonly receivedLocationCount = this.acceptedCount.asReadonly();
  readonly currentGeolocation: Signal<Location | null> = computed(() => {
    const now = this.dates.currentDate().getTime();
    const last = this.lastLocation();
    return last && isCurrentLocation(last, now) ? last : null;
  });

  private readonly onFocus = () => this.handleAppForeground();
  private readonly onVisibility = () => this.handleVisibilityChange();

  constructor() {
    globalThis.addEventListener?.('focus', this.onFocus);
    globalThis.document?.addEventListener('visibilitychange', this.onVisibility);
    inject(DestroyRef).onDestroy(() => this.destroy());
    // After construction: the variant's own fields exist only once its constructor has run.
    queueMicrotask(() => this.triggerReadyCheck());
  }

  /** Whether access is granted, denied or still to be asked; sets the access state. */
  protected abstract checkReady(): Promise<void>;
  protected abstract startNativeGeolocation(): Promise<void>;
  protected abstract stopNativeGeolocation(): Promise<void>;
  /** Stops the platform's stream without delivering what it buffered: nobody here asked for it. */
  protected abstract stopUnclaimedNativeStream(): Promise<void>;
  abstract requestGeolocationPermission(): Promise<void>;

  async getCurrentGeolocation({ acceptCachedLocation = true }: CurrentGeolocationOptions = {}): Promise<Location | null> {
    const identifier = `getCurrentGeolocation:${++this.requestNumber}`;
    this.subscribe(identifier);
    try {
      const seenBefore = acceptCachedLocation ? null : this.acceptedCount();
      const startedAt = Date.now();
      for (;;) {
        const current = this.currentGeolocation();
        if (current && (seenBefore === null || this.acceptedCount() > seenBefore)) return current;
        if (Date.now() - startedAt >= SINGLE_POSITION_WAIT_MS) return null;
        await sleep(SINGLE_POSITION_STEP_MS);
      }
    } finally {
      this.unsubscribe(identifier);
    }
  }

  setSubscription(identifier: string, active: boolean): void {
    const held = this.subscribers();
    if (held.has(identifier) === active) return;
    const next = new Set(held);
    if (active) next.add(identifier);
    else next.delete(identifier);
    this.subscribers.set(next);
    this.updateWanted();
  }

  subscribe(identifier: string): void {
    this.setSubscription(identifier, true);
  }

  unsubscribe(identifier: string): void {
    this.setSubscription(identifier, false);
  }

  addLocationUpdateListener(listener: LocationUpdateListener): () => void {
    const entry = { listener };
    this.listeners = [...this.listeners, entry];
    return () => {
      this.listeners = this.listeners.filter((held) => held !== entry);
    };
  }

  /**
   * A variant hands a position in. Resolves once every listener has finished with it, or at once
   * for a position that is not believed (it is dropped, never delivered); rejects when a
   * listener failed, so the variant delivers it again later.
   */
  protected receiveLocation(location: Location): Promise<void> {
    // Against the time now, not the last tick: a late tick would drop fresh positions for good.
    const now = Date.now();
    const believable =
      Number.isFinite(location.timestamp) &&
      location.timestamp - now <= FUTURE_TOLERANCE_MS &&
      Number.isFinite(location.latitude) &&
      Number.isFinite(location.longitude);
    if (!believable) return Promise.resolve();
    this.lastLocation.set(location);
    this.acceptedCount.update((count) => count + 1);
    const listeners = this.listeners;
    return this.deliveryChain.run(async () => {
      for (const { listener } of listeners) {
        try {
          await listener(location);
        } catch (error) {
          this.logger.error('BaseGeolocationService', 'Location update listener failed.', error);
          throw error;
        }
      }
    });
  }

  protected setPermissionState(state: GeolocationPermissionState): void {
    if (this.destroyed) return;
    this.permission.set(state);
    this.updateWanted();
  }

  /** Runs the variant's check; one asked for while another runs follows it, once. */
  protected triggerReadyCheck(): void {
    if (this.destroyed) return;
    if (this.readyCheckRunning) {
      this.readyCheckAgain = true;
      return;
    }
    this.readyCheckRunning = true;
    void (async () => {
      try {
        do {
          this.readyCheckAgain = false;
          try {
            await this.checkReady();
          } catch (error) {
            this.logger.error('BaseGeolocationService', 'Geolocation ready check failed.', error);
          }
        } while (this.readyCheckAgain && !this.destroyed);
      } finally {
        this.readyCheckRunning = false;
      }
    })();
  }

  private updateWanted(): void {
    this.requestRunningState(!this.halted && this.permission() === 'allowed' && this.subscribers().size > 0);
  }

  async haltUntilReload(): Promise<void> {
    this.halted = true;
    this.listeners = [];
    this.requestRunningState(false);
    await this.queueLifecycleReconciliation();
    // Also one that an earlier page left running.
    await this.stopUnclaimedStream();
  }

  stopUnclaimedStream(): Promise<void> {
    // On the lifecycle chain: a start this page asks for meanwhile comes after the stop.
    return this.lifecycleChain.run(async () => {
      if (this.wanted || this.lifecycle() !== 'stopped') return;
      try {
        await this.stopUnclaimedNativeStream();
      } catch (error) {
        this.logger.error('BaseGeolocationService', 'Stop unclaimed stream failed.', error);
      }
    });
  }

  protected requestRunningState(wanted: boolean): void {
    if (wanted === this.wanted) return;
    this.wanted = wanted;
    if (!wanted) {
      this.cancelStartRetry();
      this.failedStarts = 0;
    }
    void this.queueLifecycleReconciliation();
  }

  protected queueLifecycleReconciliation(): Promise<void> {
    return this.lifecycleChain.run(() => this.reconcileLifecycle());
  }

  /** Starts or stops until the lifecycle matches the wanted state; the chain keeps them apart. */
  protected async reconcileLifecycle(): Promise<void> {
    for (;;) {
      const state = this.lifecycle();
      if (this.wanted && state === 'stopped') {
        this.lifecycle.set('starting');
        try {
          await this.startNativeGeolocation();
        } catch (error) {
          this.lifecycle.set('stopped');
          this.failedStarts++;
          this.logger.error('BaseGeolocationService', 'Start geolocation failed.', error);
          this.scheduleStartRetry();
          return;
        }
        this.failedStarts = 0;
        this.lifecycle.set('running');
      } else if (!this.wanted && state === 'running') {
        this.lifecycle.set('stopping');
        try {
          await this.stopNativeGeolocation();
        } catch (error) {
          this.logger.error('BaseGeolocationService', 'Stop geolocation failed.', error);
        }
        this.lifecycle.set('stopped');
      } else {
        return;
      }
    }
  }

  protected scheduleStartRetry(): void {
    if (!this.wanted || this.retryTimer !== undefined || this.failedStarts >= MAX_FAILED_STARTS) return;
    this.retryTimer = setTimeout(
      () => {
        this.retryTimer = undefined;
        if (this.wanted) void this.queueLifecycleReconciliation();
      },
      START_RETRY_BASE_MS * 2 ** (this.failedStarts - 1),
    );
  }

  protected cancelStartRetry(): void {
    if (this.retryTimer === undefined) return;
    clearTimeout(this.retryTimer);
    this.retryTimer = undefined;
  }

  /** The window came back: access may have changed meanwhile, and a failed start gets a fresh series. */
  protected handleAppForeground(): void {
    this.triggerReadyCheck();
    if (this.wanted && this.lifecycle() === 'stopped') {
      this.cancelStartRetry();
      this.failedStarts = 0;
      void this.queueLifecycleReconciliation();
    }
  }

  protected handleVisibilityChange(): void {
    if (globalThis.document?.visibilityState === 'visible') this.handleAppForeground();
  }

  protected destroy(): void {
    this.destroyed = true;
    this.listeners = [];
    globalThis.removeEventListener?.('focus', this.onFocus);
    globalThis.document?.removeEventListener('visibilitychange', this.onVisibility);
    this.requestRunningState(false);
  }
}
