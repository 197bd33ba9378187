import type { Location } from './location';
import type { Ride, RideCoordinate } from './ride';

const EARTH_RADIUS_M = 6_371_000;
const LEAST_MOVEMENT_M = 10;
const TIME_STEP_MS = 5_000;
/** 400 km/h. */
const FASTEST_M_PER_S = 400 / 3.6;

const radians = (degrees: number) => (degrees * Math.PI) / 180;

/** Great-circle distance in metres. */
export function haversineMeters(fromLat: number, fromLon: number, toLat: number, toLon: number): number {
  const dLat = radians(toLat - fromLat);
  const dLon = radians(toLon - fromLon);
  const a = Math.sin(dLat / 2) ** 2 + Math.cos(radians(fromLat)) * Math.cos(radians(toLat)) * Math.sin(dLon / 2) ** 2;
  return 2 * EARTH_RADIUS_M * Math.asin(Math.min(1, Math.sqrt(a)));
}

export function coordinateOf(location: Location, idx: number): RideCoordinate {
  return { idx, latitude: location.latitude, longitude: location.longitude, accuracy: location.accuracy, time: location.timestamp };
}

/**
 * The position as the ride's next coordinate with the distance it adds, or null when the
 * filter drops it: going back in time, faster than 400 km/h beyond the larger accuracy, or too
 * close to the last one too soon.
 */
export function acceptedCoordinate(ride: Pick<Ride, 'coordinates'>, location: Location): { coordinate: RideCoordinate; distance: number } | null {
  const last = ride.coordinates.at(-1);
  const coordinate = coordinateOf(location, ride.coordinates.length);
  if (!last) return { coordinate, distance: 0 };
  const distance = haversineMeters(last.latitude, last.longitude, location.latitude, location.longitude);
  const elapsed = location.timestamp - last.time;
  if (elapsed < 0) return null;
  const accuracy = Math.max(last.accuracy ?? 0, location.accuracy ?? 0);
  if (distance > (FASTEST_M_PER_S * elapsed) / 1000 + accuracy) return null;
  const threshold = Math.max(LEAST_MOVEMENT_M, accuracy);
  return elapsed >= TIME_STEP_MS || distance > threshold ? { coordinate, distance } : null;
}
