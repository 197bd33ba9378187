import * as z from 'zod/mini';

/** A station as a ride keeps it: chosen at the start or at the end. */
export interface RideStation {
  /** The station's `idCode`. */
  readonly identifier: string;
  readonly name: string;
  readonly lat: number;
  readonly lon: number;
  /** Milliseconds since 1970-01-01 UTC when the station was chosen. */
  readonly time: number;
  /** Set once the server has it. */
  readonly synced?: boolean;
}

export interface RideCoordinate {
  /** 0 for the first, then consecutive. */
  readonly idx: number;
  readonly latitude: number;
  readonly longitude: number;
  readonly accuracy: number | null;
  /** The position's own timestamp. */
  readonly time: number;
}

export interface Ride {
  readonly uid: string;
  readonly trainNumber: string;
  readonly locoTypes: readonly (string | number)[];
  readonly startTime: number;
  readonly startStation: RideStation;
  readonly endStation?: RideStation;
  readonly endTime?: number;
  readonly coordinates: readonly RideCoordinate[];
  /** Metres between consecutive accepted positions, summed. */
  readonly distance: number;
  /** The start, then alternately a pause and a resume. */
  readonly startPause: readonly number[];
  /** `time` of the last coordinate the server accepted. */
  readonly syncedCoordinates?: number;
  /** `idx` of the last coordinate the server accepted. */
  readonly syncedCoordinateIndex?: number;
  readonly synced?: boolean;
}

/** A ride as stored: its coordinates live in chunks of their own. */
export type StoredRide = Omit<Ride, 'coordinates'> & { readonly coordinateCount: number };

export const COORDINATES_PER_CHUNK = 256;

export const chunkCount = (coordinateCount: number) => Math.ceil(coordinateCount / COORDINATES_PER_CHUNK);

export const isPaused = (ride: Pick<Ride, 'startPause'>) => ride.startPause.length % 2 === 0;

/** Milliseconds of recording: each pair of the start/pause list, an open one up to now. */
export function rideDuration(ride: Pick<Ride, 'startPause'> | undefined, now: number): number {
  if (!ride) return 0;
  let total = 0;
  for (let i = 0; i < ride.startPause.length; i += 2) {
    total += (ride.startPause[i + 1] ?? now) - ride.startPause[i];
  }
  return total;
}

export function toStoredRide({ coordinates, ...record }: Ride): StoredRide {
  return { ...record, coordinateCount: coordinates.length };
}

const stationSchema = z.looseObject({
  identifier: z.string(),
  name: z.string(),
  lat: z.number(),
  lon: z.number(),
  time: z.number(),
  synced: z.optional(z.boolean()),
});

export const storedRideSchema = z.looseObject({
  uid: z.string(),
  trainNumber: z.string(),
  locoTypes: z.array(z.union([z.string(), z.number()])),
  startTime: z.number(),
  startStation: stationSchema,
  endStation: z.optional(stationSchema),
  endTime: z.optional(z.number()),
  distance: z.number(),
  startPause: z.array(z.number()),
  syncedCoordinates: z.optional(z.number()),
  syncedCoordinateIndex: z.optional(z.number()),
  synced: z.optional(z.boolean()),
  coordinateCount: z.int().check(z.nonnegative()),
});

// Strict objects: a long ride has tens of thousands, and keeping unknown members costs several times as much.
export const coordinateChunkSchema = z.array(
  z.object({
    idx: z.int(),
    latitude: z.number(),
    longitude: z.number(),
    accuracy: z.nullable(z.number()),
    time: z.number(),
  }),
);

export const uidListSchema = z.array(z.string());
