import { Injectable, Signal } from '@angular/core';

import { createPlatformVariant } from '../core/platform/create-platform-variant';
import { DesktopGeolocationService } from './desktop-geolocation.service';
import type {
  CurrentGeolocationOptions,
  GeolocationLifecycleState,
  GeolocationPermissionState,
  Location,
  LocationUpdateListener,
} from './location';

/**
 * The client's one source of positions. It starts nothing by itself: the host's position stream
 * runs only while access is allowed and at least one subscriber wants positions. Every position
 * the host buffered is delivered to the listeners once, in order, before the host may drop it.
 */
@Injectable({
  providedIn: 'root',
  useFactory: createPlatformVariant<GeolocationService>({ desktop: () => new DesktopGeolocationService() }),
})
export abstract class GeolocationService {
  abstract readonly geolocationPermissionState: Signal<GeolocationPermissionState>;
  /** Access is allowed. */
  abstract readonly geolocationServiceReady: Signal<boolean>;
  abstract readonly geolocationLifecycleState: Signal<GeolocationLifecycleState>;
  abstract readonly geolocationRunning: Signal<boolean>;
  /** The last position while it is current (at most 5 s old by the clock's tick), else null. */
  abstract readonly currentGeolocation: Signal<Location | null>;
  /** The last accepted position, however old. */
  abstract readonly lastGeolocation: Signal<Location | null>;
  /** How many positions were accepted since the client started. */
  abstract readonly receivedLocationCount: Signal<number>;

  /**
   * A current position, or one that arrives within 5 s (the stream runs meanwhile, if access is
   * allowed); null when none comes. Never fails.
   */
  abstract getCurrentGeolocation(options?: CurrentGeolocationOptions): Promise<Location | null>;

  abstract setSubscription(identifier: string, active: boolean): void;
  abstract subscribe(identifier: string): void;
  abstract unsubscribe(identifier: string): void;

  /**
   * Stops the position stream and delivers nothing more until the page reloads, whoever still
   * subscribes: for a wipe of the device. Resolves once the stream is stopped.
   */
  abstract haltUntilReload(): Promise<void>;

  /**
   * Stops a position stream that an earlier page of the program left running, unless this page
   * runs or wants the stream itself: for a start without a ride to record. Never fails.
   */
  abstract stopUnclaimedStream(): Promise<void>;

  /** Listeners run one after the other per position; the returned function removes this one. */
  abstract addLocationUpdateListener(listener: LocationUpdateListener): () => void;

  /**
   * Asks for access, or, once denied, opens the system's location settings (the state then
   * follows when the window regains focus). Rejects only when the host call fails.
   */
  abstract requestGeolocationPermission(): Promise<void>;
}
