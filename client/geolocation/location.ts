/** One position as the client uses it. */
export interface Location {
  /** Milliseconds since 1970-01-01 UTC. */
  readonly timestamp: number;
  readonly latitude: number;
  readonly longitude: number;
  /** Metres, as the host reports it (null when the host had no finite value). */
  readonly accuracy: number | null;
}

export type GeolocationPermissionState = 'unknown' | 'allowed' | 'notDetermined' | 'denied';

export type GeolocationLifecycleState = 'stopped' | 'starting' | 'running' | 'stopping';

/** Called once per delivered position; a rejection makes the position come again. */
export type LocationUpdateListener = (location: Location) => Promise<void>;

export interface CurrentGeolocationOptions {
  /** A position that is still current will do (default); false waits for a newer one. */
  readonly acceptCachedLocation?: boolean;
}

/** A position stamped later than this after now is not believed. */
export const FUTURE_TOLERANCE_MS = 1_000;
/** A position older than this is no longer current. */
export const CURRENT_FOR_MS = 5_000;

/** Whether a position counts as current at `now`. */
export function isCurrentLocation(location: Location, now: number): boolean {
  const age = now - location.timestamp;
  return Number.isFinite(location.timestamp) && age >= -FUTURE_TOLERANCE_MS && age <= CURRENT_FOR_MS;
}
