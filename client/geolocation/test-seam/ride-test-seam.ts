import { EnvironmentProviders, Injector, inject, provideAppInitializer } from '@angular/core';

import { ScopedKeyValueStorageService } from '../../core/storage/scoped-key-value-storage.service';
import { UserStorageKeyOf } from '../../core/storage/storage-keys';
import { UserStore } from '../../core/user/user.store';
import type { UserProfile } from '../../core/user/user-profile';
import type { Ride } from '../ride';
import { RideStorage } from '../ride-storage';
import { RideStore } from '../ride.store';

/** The page global that the ride benchmark drives the ride store through. */
export const RIDE_TEST_SEAM = '__tamorlinkRides';

const STEP_MS = 6_000;

function profileOf(injector: Injector): UserProfile {
  const profile = injector.get(UserStore).userProfile();
  if (!profile) throw new Error('No user is logged in.');
  return profile;
}

/** A running ride of `count` coordinates as the store keeps it, 30 m and 6 s apart. */
function generatedRide(count: number, start: number): Ride {
  return {
    uid: `bench-${count}-${start}`,
    trainNumber: '1',
    locoTypes: [],
    startTime: start,
    startStation: { identifier: 'AH', name: 'Hafenkante', lat: 53.5511, lon: 9.9937, time: start },
    distance: count * 30,
    startPause: [start],
    coordinates: Array.from({ length: count }, (_, idx) => ({ idx, latitude: 53 + idx * 0.00027, longitude: 10, accuracy: 5, time: start + idx * STEP_MS })),
  };
}

function rideTestSeam(injector: Injector) {
  const rides = () => injector.get(RideStore) as unknown as InstanceType<typeof RideStore> & { _initialize(profile: UserProfile): Promise<void> };
  const storage = () => new RideStorage(injector.get(ScopedKeyValueStorageService));
  const storeRide = async (profile: UserProfile, ride: Ride, current: boolean) => {
    await storage().writeAllChunks(profile, ride);
    await storage().writeRecord(profile, ride);
    await storage().setTrackedRides(profile, [ride.uid]);
    if (current) await storage().setCurrentRide(profile, ride.uid);
  };
  const removeRide = async (profile: UserProfile, uid: string, count: number) => {
    await storage().removeRide(profile, uid, count);
    await storage().setTrackedRides(profile, []);
    await storage().removeCurrentRide(profile);
    await rides()._initialize(profile);
  };
  return {
    /**
     * Stores a running ride of `count` coordinates, continues it after a load and offers `samples`
     * positions the filter accepts, their mean timed; the ride is removed after.
     */
    async recordInto(count: number, samples: number) {
      const profile = profileOf(injector);
      const ride = generatedRide(count, Date.now() - (count + samples + 1) * STEP_MS);
      await storeRide(profile, ride, true);
      const store = rides();
      await store._initialize(profile);
      if (store.restoredRide()?.coordinates.length !== count) throw new Error('the ride did not load whole');
      store.continueRestoredRide();
      // Timed as a whole: the page's clock is too coarse for one position.
      const started = performance.now();
      for (let i = 0; i < samples; i++) {
        const last = store.coordinates().at(-1)!;
        await store.addLocation({ timestamp: last.time + STEP_MS, latitude: last.latitude + 0.00027, longitude: 10, accuracy: 5 });
      }
      const addMs = (performance.now() - started) / samples;
      if (store.coordinates().length !== count + samples) throw new Error('a position was not accepted');
      await removeRide(profile, ride.uid, count + samples);
      return { addMs };
    },

    /**
     * Stores an ended ride of `count` coordinates, then times the store's load of it and a plain
     * read of the same keys from the key-value store, in the order asked for; removed after.
     */
    async loadAgainstRaw(count: number, rawFirst: boolean) {
      const profile = profileOf(injector);
      const ride = { ...generatedRide(count, Date.now()), endStation: { identifier: 'AWK', name: 'Wendekreis', lat: 53.5631, lon: 10.0312, time: Date.now() } };
      await storeRide(profile, ride, false);
      // Let the writes settle before either read.
      await new Promise((resolve) => setTimeout(resolve, 500));
      const kv = injector.get(ScopedKeyValueStorageService);
      const timed = async (work: () => Promise<unknown>) => {
        const started = performance.now();
        await work();
        return performance.now() - started;
      };
      const load = () => timed(() => rides()._initialize(profile));
      const raw = () =>
        timed(async () => {
          await kv.get(UserStorageKeyOf.trackedRide(ride.uid), profile);
          for (let chunk = 0; chunk * 256 < count; chunk++) await kv.get(UserStorageKeyOf.trackedRideCoordinates(ride.uid, chunk), profile);
        });
      const [first, second] = rawFirst ? [await raw(), await load()] : [await load(), await raw()];
      await removeRide(profile, ride.uid, count);
      return rawFirst ? { readMs: first, loadMs: second } : { loadMs: first, readMs: second };
    },
  };
}

/** Only a page driven by WebDriver gets the seam; a normal start has no such global. */
export function provideRideTestSeam(): EnvironmentProviders {
  return provideAppInitializer(() => {
    if (globalThis.navigator?.webdriver !== true) return;
    Object.defineProperty(globalThis, RIDE_TEST_SEAM, { value: rideTestSeam(inject(Injector)), configurable: true });
  });
}
