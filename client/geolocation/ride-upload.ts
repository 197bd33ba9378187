import { DiagnosticError } from '../core/diagnostics/diagnostic-error';
import type { DiagnosticRecord } from '../core/diagnostics/diagnostic-record';
import type { Ride, RideCoordinate, RideStation } from './ride';

export const RIDE_CONTROLLER = 'syncrideknowledge';
export const RIDE_REQUEST_TIMEOUT_MS = 30_000;
export const RIDE_UPLOAD_WINDOW_MS = 30_000;

export type RideUploadPhase = 'upload_start_station' | 'upload_end_station' | 'upload_coordinates' | 'persist_ride' | 'upload_ride';

export type RideUploadErrorCode = 'RIDE_UPLOAD_IN_PROGRESS' | 'RIDE_UPLOAD_NOT_READY' | 'RIDE_UPLOAD_REJECTED';

/** One failed step of a ride's upload, with the ride and the step it names. */
export class RideUploadFailure extends DiagnosticError {
  constructor(message: string, rideUid: string, phase: RideUploadPhase, errorCode?: RideUploadErrorCode, cause?: unknown) {
    const diagnostic: DiagnosticRecord = { rideUid, operation: 'upload_ride', phase };
    if (errorCode) diagnostic.errorCode = errorCode;
    super(message, diagnostic, cause);
  }
}

/** Only `success` true with `result` exactly "ok" counts. */
export function rideReplyAccepted(body: unknown): boolean {
  return typeof body === 'object' && body !== null && (body as { success?: unknown }).success === true && (body as { result?: unknown }).result === 'ok';
}

const seconds = (milliseconds: number) => Math.floor(milliseconds / 1000);

export function stationFields(syncSecret: string, ride: Ride, station: RideStation, type: 'Start' | 'End'): [string, string][] {
  const { identifier, name, lat, lon, time } = station;
  return [
    ['syncSecret', syncSecret],
    ['rideUid', ride.uid],
    ['trainNumber', ride.trainNumber],
    ['station', JSON.stringify({ identifier, name, lat, lon, time: seconds(time) })],
    ['type', type],
    ['locomotionType', JSON.stringify(ride.locoTypes)],
  ];
}

export function coordinatesFields(syncSecret: string, ride: Ride, coordinates: readonly RideCoordinate[]): [string, string][] {
  return [
    ['syncSecret', syncSecret],
    ['rideUid', ride.uid],
    [
      'coordinates',
      JSON.stringify(coordinates.map((c) => ({ idx: c.idx, lat: c.latitude, lon: c.longitude, accuracy: c.accuracy, time: seconds(c.time) }))),
    ],
  ];
}

/**
 * Those after the last confirmed idx, else after the last confirmed time, else all; always a copy:
 * the running ride's list grows in place while a request is out, and what was sent is what counts.
 */
export function pendingCoordinates(ride: Ride): readonly RideCoordinate[] {
  // idx runs from 0 without gaps, so it is the position in the list.
  if (ride.syncedCoordinateIndex !== undefined) return ride.coordinates.slice(ride.syncedCoordinateIndex + 1);
  if (ride.syncedCoordinates !== undefined) return ride.coordinates.filter((c) => c.time > ride.syncedCoordinates!);
  return ride.coordinates.slice();
}
