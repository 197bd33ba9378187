import type { ScopedKeyValueStorageService } from '../core/storage/scoped-key-value-storage.service';
import { UserStorageKeyOf, UserStorageKeys } from '../core/storage/storage-keys';
import type { UserProfile } from '../core/user/user-profile';
import {
  COORDINATES_PER_CHUNK,
  type Ride,
  type RideCoordinate,
  type StoredRide,
  chunkCount,
  coordinateChunkSchema,
  storedRideSchema,
  toStoredRide,
  uidListSchema,
} from './ride';

/** The per-user keys of the rides; every write names the profile it belongs to. */
export class RideStorage {
  constructor(private readonly storage: ScopedKeyValueStorageService) {}

  /** The listed uids, duplicates collapsed; a list that is not one reads as empty. */
  async trackedRides(profile: UserProfile): Promise<string[]> {
    const listed = uidListSchema.safeParse((await this.storage.get<unknown>(UserStorageKeys.trackedRides, profile)) ?? []);
    return listed.success ? [...new Set(listed.data)] : [];
  }

  setTrackedRides(profile: UserProfile, uids: readonly string[]): Promise<void> {
    return this.storage.set(UserStorageKeys.trackedRides, profile, [...uids]);
  }

  currentRide(profile: UserProfile): Promise<unknown> {
    return this.storage.get<unknown>(UserStorageKeys.currentRide, profile);
  }

  setCurrentRide(profile: UserProfile, uid: string): Promise<void> {
    return this.storage.set(UserStorageKeys.currentRide, profile, uid);
  }

  removeCurrentRide(profile: UserProfile): Promise<void> {
    return this.storage.remove(UserStorageKeys.currentRide, profile);
  }

  writeRecord(profile: UserProfile, ride: Ride): Promise<void> {
    return this.writeStoredRecord(profile, toStoredRide(ride));
  }

  writeStoredRecord(profile: UserProfile, record: StoredRide): Promise<void> {
    return this.storage.set(UserStorageKeyOf.trackedRide(record.uid), profile, record);
  }

  /** Chunk n holds the coordinates from idx n × 256, at most 256 of them. */
  writeChunk(profile: UserProfile, ride: Ride, chunk: number): Promise<void> {
    const from = chunk * COORDINATES_PER_CHUNK;
    return this.writeChunkEntries(profile, ride.uid, chunk, ride.coordinates.slice(from, from + COORDINATES_PER_CHUNK));
  }

  writeChunkEntries(profile: UserProfile, uid: string, chunk: number, entries: readonly RideCoordinate[]): Promise<void> {
    return this.storage.set(UserStorageKeyOf.trackedRideCoordinates(uid, chunk), profile, entries);
  }

  /** The chunks that hold the last coordinate's, once for a new ride. */
  async writeAllChunks(profile: UserProfile, ride: Ride): Promise<void> {
    for (let chunk = 0; chunk < chunkCount(ride.coordinates.length); chunk++) await this.writeChunk(profile, ride, chunk);
  }

  /** Chunks first, then the record, each removal tried whatever the others do; the first failure is passed on. */
  async removeRide(profile: UserProfile, uid: string, coordinateCount: number, onFailure?: (error: unknown) => void): Promise<void> {
    const keys = [
      ...Array.from({ length: chunkCount(coordinateCount) }, (_, chunk) => UserStorageKeyOf.trackedRideCoordinates(uid, chunk)),
      UserStorageKeyOf.trackedRide(uid),
    ];
    let failure: { error: unknown } | undefined;
    for (const key of keys) {
      try {
        await this.storage.remove(key, profile);
      } catch (error) {
        onFailure?.(error);
        failure ??= { error };
      }
    }
    if (failure) throw failure.error;
  }

  /**
   * One ride, or null when its stored form does not pass: a record with a whole count and no
   * coordinates of its own, and chunks of exactly the counted entries with consecutive idx.
   * The last chunk may hold more than counted (a kill between its write and the record's): its
   * counted entries are the ride's. A failed read is passed on.
   */
  async loadRide(profile: UserProfile, uid: string): Promise<Ride | null> {
    const raw = await this.storage.get<unknown>(UserStorageKeyOf.trackedRide(uid), profile);
    if (typeof raw !== 'object' || raw === null || 'coordinates' in raw) return null;
    const parsed = storedRideSchema.safeParse(raw);
    if (!parsed.success) return null;
    const { coordinateCount, ...record } = parsed.data;
    const chunks = chunkCount(coordinateCount);
    const coordinates: RideCoordinate[] = [];
    const readChunk = (chunk: number) => this.storage.get<unknown>(UserStorageKeyOf.trackedRideCoordinates(uid, chunk), profile);
    // One read at a time, the next one under way while this one is checked.
    let next = chunks > 0 ? readChunk(0) : undefined;
    for (let chunk = 0; chunk < chunks; chunk++) {
      const raw = await next!;
      next = chunk + 1 < chunks ? readChunk(chunk + 1) : undefined;
      // A ride found unreadable leaves that read behind; its failure no longer matters.
      next?.catch(() => undefined);
      const read = coordinateChunkSchema.safeParse(raw);
      if (!read.success) return null;
      const from = chunk * COORDINATES_PER_CHUNK;
      const expected = Math.min(COORDINATES_PER_CHUNK, coordinateCount - from);
      const longerLast = chunk === chunks - 1 && read.data.length > expected;
      if (read.data.length !== expected && !longerLast) return null;
      const entries = read.data.slice(0, expected);
      if (entries.some((entry, i) => entry.idx !== from + i)) return null;
      coordinates.push(...(entries as RideCoordinate[]));
    }
    return { ...(record as Omit<Ride, 'coordinates'>), coordinates };
  }
}
