import { describe, expect, it } from 'vitest';

import type { Location } from './location';
import type { RideCoordinate } from './ride';
import { acceptedCoordinate, haversineMeters } from './ride-filter';

const LAT = 53.55;
const LON = 10;
// Metres per degree of latitude on the filter's sphere.
const M_PER_DEG = (Math.PI * 6_371_000) / 180;

const last: RideCoordinate = { idx: 4, latitude: LAT, longitude: LON, accuracy: 5, time: 100_000 };
const northBy = (metres: number, afterMs: number, accuracy: number | null = 5): Location => ({
  latitude: LAT + metres / M_PER_DEG,
  longitude: LON,
  accuracy,
  timestamp: last.time + afterMs,
});

describe('the ride position filter', () => {
  it('measures on a sphere of 6,371 km', () => {
    expect(haversineMeters(0, 0, 1, 0)).toBeCloseTo(M_PER_DEG, 6);
    expect(haversineMeters(LAT, LON, LAT, LON)).toBe(0);
  });

  it.each([
    { what: 'the first position, however poor', ride: [], position: northBy(0, 0, 900), accepted: true },
    { what: '10 m after 4,999 ms', ride: [last], position: northBy(10, 4999), accepted: false },
    { what: '10 m after 5,000 ms', ride: [last], position: northBy(10, 5000), accepted: true },
    { what: '10.01 m after 1 s', ride: [last], position: northBy(10.01, 1000), accepted: true },
    { what: 'within the larger accuracy', ride: [last], position: northBy(20, 1000, 25), accepted: false },
    { what: 'beyond the larger accuracy', ride: [last], position: northBy(26, 1000, 25), accepted: true },
    { what: 'an earlier timestamp', ride: [last], position: northBy(50, -1), accepted: false },
    { what: '1,200 m in 10 s at 50 m', ride: [{ ...last, accuracy: 50 }], position: northBy(1200, 10_000, 50), accepted: false },
    { what: '1,150 m in 10 s at 50 m', ride: [{ ...last, accuracy: 50 }], position: northBy(1150, 10_000, 50), accepted: true },
    { what: 'no accuracy', ride: [last], position: northBy(11, 1000, null), accepted: true },
  ])('$what: accepted $accepted', ({ ride, position, accepted }) => {
    const result = acceptedCoordinate({ coordinates: ride }, position);

    expect(result !== null).toBe(accepted);
    if (result) {
      expect(result.coordinate).toEqual({
        idx: ride.length,
        latitude: position.latitude,
        longitude: position.longitude,
        accuracy: position.accuracy,
        time: position.timestamp,
      });
      expect(result.distance).toBeCloseTo(ride.length ? (position.latitude - LAT) * M_PER_DEG : 0, 6);
    }
  });
});
