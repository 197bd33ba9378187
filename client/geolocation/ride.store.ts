import { computed, effect, inject, untracked } from '@angular/core';
import { NavigationEnd, Router } from '@angular/router';
import { patchState, signalStore, withComputed, withHooks, withMethods, withProps, withState } from '@ngrx/signals';
import { filter, firstValueFrom, timeout } from 'rxjs';
import { v4 as uuidv4 } from 'uuid';

import { DateService } from '../core/clock/date.service';
import { DeviceStore } from '../core/device/device.store';
import type { DiagnosticRecord } from '../core/diagnostics/diagnostic-record';
import { ScopedKeyValueStorageService } from '../core/storage/scoped-key-value-storage.service';
import { setError, setInitialized, setInitializing, setLoaded, withCallState } from '../core/store/call-state.feature';
import { waitUntil } from '../core/store/wait-until';
import { withCurrentUser } from '../core/store/current-user.feature';
import { withLogger } from '../core/store/logger.feature';
import { SerialChain } from '../core/store/serial-chain';
import { SyncHttpService } from '../core/sync-http/sync-http.service';
import { syncServerUrl } from '../core/sync-http/sync-server-url';
import { type UserProfile, sameUserProfile } from '../core/user/user-profile';
import type { Location } from './location';
import { COORDINATES_PER_CHUNK, type Ride, type RideCoordinate, type RideStation, isPaused, rideDuration, toStoredRide } from './ride';
import { acceptedCoordinate, coordinateOf } from './ride-filter';
import { RideStorage } from './ride-storage';
import {
  RIDE_CONTROLLER,
  RIDE_REQUEST_TIMEOUT_MS,
  RIDE_UPLOAD_WINDOW_MS,
  RideUploadFailure,
  type RideUploadPhase,
  coordinatesFields,
  pendingCoordinates,
  rideReplyAccepted,
  stationFields,
} from './ride-upload';

export { RideUploadFailure } from './ride-upload';

const TRACK_RIDE_URL = '/track-ride';
const NAVIGATION_ATTEMPTS = 3;

interface RideState {
  _currentRide: string | null;
  _restoredRide: string | null;
  _ridesMap: ReadonlyMap<string, Ride>;
  _httpRequestRunning: boolean;
  /** The profile whose rides the last initialisation read; undefined before the first. */
  _readFor: UserProfile | null | undefined;
}

const STATIONS = {
  Start: { phase: 'upload_start_station', missing: 'Ride has no start station.' },
  End: { phase: 'upload_end_station', missing: 'Ride has no end station.' },
} as const;

/**
 * The current user's rides: one running at a time, its accepted positions kept in chunks of
 * 256 so a ride of any length survives a restart, and the upload to the sync server. Every
 * write runs on one chain, so a position never interleaves with a start, pause, stop or an
 * upload's progress; each step checks its preconditions when it runs.
 */
/** A start or an upload refused because the stored rides could not be read. */
export class RidesNotLoadedError extends Error {
  constructor() {
    super('Stored rides are not loaded.');
    this.name = 'RidesNotLoadedError';
  }
}

/** How long a run's upload waits for the first load of the stored rides. */
const RIDES_LOAD_MS = 10_000;

export const RideStore = signalStore(
  { providedIn: 'root' },
  withCallState(),
  withLogger('RideStore'),
  withCurrentUser(),
  withState<RideState>({ _currentRide: null, _restoredRide: null, _ridesMap: new Map(), _httpRequestRunning: false, _readFor: undefined }),
  withProps(() => ({
    _mutations: new SerialChain(),
    _generation: { latest: 0 },
    _uploadWindow: { uid: null as string | null, window: 0 },
    _rideStorage: new RideStorage(inject(ScopedKeyValueStorageService)),
    _dates: inject(DateService),
  })),
  withComputed((store) => {
    const currentRide = computed(() => {
      const uid = store._currentRide();
      return uid === null ? undefined : store._ridesMap().get(uid);
    });
    return {
      currentRide,
      restoredRide: computed(() => {
        const uid = store._restoredRide();
        return uid === null ? undefined : store._ridesMap().get(uid);
      }),
      rideRunning: computed(() => currentRide() !== undefined),
      /** The profile whose rides are read, once their load ended (also when it failed); undefined while it runs. */
      ridesReadFor: computed(() => (store.initialized() ? store._readFor() : undefined)),
      ridePaused: computed(() => {
        const ride = currentRide();
        return ride !== undefined && isPaused(ride);
      }),
      duration: computed(() => rideDuration(currentRide(), store._dates.currentDate().getTime())),
      distance: computed(() => currentRide()?.distance ?? 0),
      // The list grows in place (see addLocation): every change of the ride counts as a change of it.
      coordinates: computed(() => currentRide()?.coordinates ?? [], { equal: () => false }),
    };
  }),
  withMethods((store, http = inject(SyncHttpService), device = inject(DeviceStore), router = inject(Router)) => {
    const rides = store._rideStorage;

    /** On the chain; a failure is logged with the step's text and reaches the caller. */
    const mutate = <T>(message: string, step: () => Promise<T>): Promise<T> =>
      store._mutations.run(step).catch((error: unknown) => {
        store._error(message, error);
        throw error;
      });

    const putRide = (ride: Ride, more: Partial<RideState> = {}) =>
      patchState(store, { _ridesMap: new Map(store._ridesMap()).set(ride.uid, ride), ...more });

    const logUploadFailure = (failure: RideUploadFailure) => {
      if (failure.diagnostic.errorCode === 'RIDE_UPLOAD_IN_PROGRESS') return;
      store._error(failure.message, { ...failure.diagnostic, outcome: 'error', error: failure.cause });
    };
    const inBackground = (upload: Promise<void>) =>
      void upload.catch((failure: unknown) => logUploadFailure(asUploadFailure(failure)));

    // -- upload ---------------------------------------------------------------------------

    const send = async (ride: Ride, phase: RideUploadPhase, action: string, fields: (secret: string) => [string, string][], context: DiagnosticRecord) => {
      if (store._httpRequestRunning()) throw new RideUploadFailure('Another ride upload is in progress.', ride.uid, phase, 'RIDE_UPLOAD_IN_PROGRESS');
      const syncDevice = store._currentUser()?.syncDevice;
      if (!syncDevice?.syncSecret || !syncDevice.serverUrl || !device.deviceIdCode()) {
        throw new RideUploadFailure('Missing profile or credentials for ride upload.', ride.uid, phase, 'RIDE_UPLOAD_NOT_READY');
      }
      patchState(store, { _httpRequestRunning: true });
      let reply: unknown;
      try {
        // The limit unsubscribes, which abandons the host's request: no ride request outlives it.
        reply = await firstValueFrom(
          http
            .doPostRequest(syncServerUrl(syncDevice.serverUrl, RIDE_CONTROLLER, action), fields(syncDevice.syncSecret), {
              context: { ...context, rideUid: ride.uid, operation: 'upload_ride', phase },
              isApplicationFailure: (body) => !rideReplyAccepted(body),
            })
            .pipe(timeout(RIDE_REQUEST_TIMEOUT_MS)),
        );
      } catch (error) {
        const message = phase === 'upload_coordinates' ? 'Ride coordinates upload failed.' : 'Ride station upload failed.';
        throw new RideUploadFailure(message, ride.uid, phase, undefined, error);
      } finally {
        patchState(store, { _httpRequestRunning: false });
      }
      if (!rideReplyAccepted(reply)) throw new RideUploadFailure('Server rejected ride upload.', ride.uid, phase, 'RIDE_UPLOAD_REJECTED');
    };

    /** Merges the change into the ride as it then is, on the chain. */
    const writeProgress = (uid: string, change: (ride: Ride) => Partial<Ride>) =>
      mutate('Error on updating ride metadata.', async () => {
        const profile = store._currentUserProfile();
        const ride = store._ridesMap().get(uid);
        if (!profile || !ride) throw new Error('Ride or profile is unavailable');
        const next = { ...ride, ...change(ride) };
        await rides.writeRecord(profile, next);
        putRide(next);
      }).catch((error: unknown) => {
        throw new RideUploadFailure('Could not persist ride upload progress.', uid, 'persist_ride', undefined, error);
      });

    const rideOf = (uid: string) => {
      const ride = store._ridesMap().get(uid);
      if (!ride) throw new Error(`Ride ${uid} is not held.`);
      return ride;
    };

    const stationStep = async (uid: string, type: 'Start' | 'End', context: DiagnosticRecord) => {
      const ride = rideOf(uid);
      const { phase, missing } = STATIONS[type];
      const station = type === 'Start' ? ride.startStation : ride.endStation;
      if (!station) throw new RideUploadFailure(missing, uid, phase);
      if (station.synced) return;
      await send(ride, phase, 'submitStation', (secret) => stationFields(secret, ride, station, type), context);
      await writeProgress(uid, (held) =>
        type === 'Start' ? { startStation: { ...held.startStation, synced: true } } : { endStation: { ...held.endStation!, synced: true } },
      );
    };

    const coordinatesStep = async (uid: string, context: DiagnosticRecord) => {
      const ride = rideOf(uid);
      const pending = pendingCoordinates(ride);
      if (pending.length === 0) return;
      await send(ride, 'upload_coordinates', 'coordinates', (secret) => coordinatesFields(secret, ride, pending), context);
      const last = pending[pending.length - 1];
      await writeProgress(uid, () => ({ syncedCoordinates: last.time, syncedCoordinateIndex: last.idx }));
    };

    const asUploadFailure = (error: unknown, uid = '') =>
      error instanceof RideUploadFailure ? error : new RideUploadFailure('Unexpected ride upload failure.', uid, 'upload_ride', undefined, error);

    const uploadRide = async (uid: string, context: DiagnosticRecord) => {
      try {
        await stationStep(uid, 'Start', context);
        await coordinatesStep(uid, context);
        await stationStep(uid, 'End', context);
        await writeProgress(uid, () => ({ synced: true }));
      } catch (error) {
        throw asUploadFailure(error, uid);
      }
    };

    /** One coordinates upload per 30 s window of the current ride; the ride's first window sends nothing. */
    const onClockTick = (now: number) => {
      const uid = store._currentRide();
      const bookkeeping = store._uploadWindow;
      if (uid === null) {
        bookkeeping.uid = null;
        return;
      }
      const window = Math.floor(now / RIDE_UPLOAD_WINDOW_MS);
      if (bookkeeping.uid !== uid) {
        bookkeeping.uid = uid;
        bookkeeping.window = window;
        return;
      }
      if (window === bookkeeping.window || store._httpRequestRunning()) return;
      bookkeeping.window = window;
      inBackground(coordinatesStep(uid, {}).catch((error: unknown) => {
        throw asUploadFailure(error, uid);
      }));
    };

    // -- initialisation ---------------------------------------------------------------------

    const navigateToTrackRide = async () => {
      // The router's first navigation would take the address back: go after it.
      if (!router.navigated) await firstValueFrom(router.events.pipe(filter((event) => event instanceof NavigationEnd)));
      for (let attempt = 0; attempt < NAVIGATION_ATTEMPTS && store._restoredRide() !== null; attempt++) {
        if (router.url === TRACK_RIDE_URL || (await router.navigateByUrl(TRACK_RIDE_URL))) return;
      }
    };

    const loadRides = async (profile: UserProfile) => {
      const kept = new Map<string, Ride>();
      const listed = await rides.trackedRides(profile);
      for (const uid of listed) {
        const ride = await rides.loadRide(profile, uid);
        if (!ride) {
          store._warn('Skipped unreadable stored ride.', { rideUid: uid });
          continue;
        }
        // Uploaded, or ended without movement: nothing more comes of it.
        if (ride.synced || (ride.endStation && ride.distance === 0)) {
          try {
            await rides.removeRide(profile, uid, ride.coordinates.length);
            continue;
          } catch (error) {
            store._warn('Could not remove finished ride.', { rideUid: uid, error });
          }
        }
        kept.set(uid, ride);
      }
      if (kept.size !== listed.length) await rides.setTrackedRides(profile, [...kept.keys()]);
      let current: string | null = null;
      const stored = await rides.currentRide(profile);
      if (stored !== undefined && stored !== null) {
        const ride = typeof stored === 'string' ? kept.get(stored) : undefined;
        if (ride && !ride.endStation) {
          current = ride.uid;
        } else {
          try {
            await rides.removeCurrentRide(profile);
          } catch (error) {
            store._error('Error on clearing ended current ride during initialization.', error);
          }
        }
      }
      return { kept, current };
    };

    return {
      /**
       * Starts a ride with the station (and the position, if one came with it, as its first
       * coordinate); resolves once stored and its first upload attempt ended. Nothing starts while
       * a ride runs or waits to be continued.
       */
      async startRide(location: Location | null | undefined, trainNumber: string | number, locoTypes: readonly (string | number)[], startStation: RideStation): Promise<void> {
        const uid = await mutate('Error on starting ride.', async () => {
          const profile = store._currentUserProfile();
          if (!profile || store._currentRide() !== null || store._restoredRide() !== null) return null;
          // Without the stored rides a start would write their list without them.
          if (store.callState() !== 'loaded') throw new RidesNotLoadedError();
          const now = Date.now();
          const ride: Ride = {
            uid: uuidv4(),
            trainNumber: String(trainNumber),
            locoTypes: [...locoTypes],
            startTime: now,
            startStation,
            distance: 0,
            startPause: [now],
            coordinates: location ? [coordinateOf(location, 0)] : [],
          };
          const previous = [...store._ridesMap().keys()];
          try {
            await rides.writeAllChunks(profile, ride);
            await rides.writeRecord(profile, ride);
            await rides.setTrackedRides(profile, [...previous, ride.uid]);
            await rides.setCurrentRide(profile, ride.uid);
          } catch (error) {
            const rollbackFailed = (failure: unknown) => store._error('Error on rolling back failed ride start.', failure);
            await rides.removeCurrentRide(profile).catch(rollbackFailed);
            await rides.setTrackedRides(profile, previous).catch(rollbackFailed);
            await rides.removeRide(profile, ride.uid, ride.coordinates.length, rollbackFailed).catch(() => undefined);
            throw error;
          }
          putRide(ride, { _currentRide: ride.uid });
          return ride.uid;
        });
        if (uid === null) return;
        try {
          await stationStep(uid, 'Start', {});
          await coordinatesStep(uid, {});
        } catch (error) {
          logUploadFailure(asUploadFailure(error, uid));
        }
      },

      /** Resolves to the new paused flag, or undefined when no ride runs. */
      togglePauseRide(): Promise<boolean | undefined> {
        const time = Date.now();
        return mutate('Error on toggling ride pause.', async () => {
          const profile = store._currentUserProfile();
          const ride = store.currentRide();
          if (!profile || !ride) return undefined;
          const next = { ...ride, startPause: [...ride.startPause, time] };
          await rides.writeRecord(profile, next);
          putRide(next);
          return isPaused(next);
        });
      },

      /** Ends the running ride at the station and uploads it in the background. */
      stopRide(endStation: RideStation): Promise<void> {
        const time = Date.now();
        return mutate('Error on stopping ride.', async () => {
          const profile = store._currentUserProfile();
          const ride = store.currentRide();
          if (!profile || !ride) return;
          const next: Ride = { ...ride, endTime: time, endStation };
          await rides.writeRecord(profile, next);
          let removal: { error: unknown } | undefined;
          try {
            await rides.removeCurrentRide(profile);
          } catch (error) {
            removal = { error };
          }
          // Ended all the same: the next start-up clears a key that names an ended ride.
          putRide(next, { _currentRide: null });
          inBackground(uploadRide(next.uid, {}));
          if (removal) throw removal.error;
        });
      },

      /**
       * Offers a position to the running, unpaused ride. An accepted one writes only its chunk,
       * then the record; a failed write rejects, so the location service delivers it again.
       */
      addLocation(location: Location): Promise<void> {
        return mutate('Error on adding ride location.', async () => {
          const profile = store._currentUserProfile();
          const ride = store.currentRide();
          if (!profile || !ride || isPaused(ride)) return;
          const accepted = acceptedCoordinate(ride, location);
          if (!accepted) return;
          const { coordinate } = accepted;
          const distance = ride.distance + accepted.distance;
          const chunk = Math.floor(coordinate.idx / COORDINATES_PER_CHUNK);
          await rides.writeChunkEntries(profile, ride.uid, chunk, [...ride.coordinates.slice(chunk * COORDINATES_PER_CHUNK), coordinate]);
          await rides.writeStoredRecord(profile, { ...toStoredRide(ride), coordinateCount: coordinate.idx + 1, distance });
          // Appended in place: copying tens of thousands of coordinates for each position would make a
          // long ride slow. Only the current ride's list grows, and only here.
          (ride.coordinates as RideCoordinate[]).push(coordinate);
          putRide({ ...ride, distance });
        });
      },

      /** Ends the recording in this page without storing anything: a wipe deletes the ride. */
      haltRecording(): void {
        patchState(store, { _currentRide: null, _restoredRide: null });
      },

      /** The ride found unfinished at start-up becomes the running one again. */
      continueRestoredRide(): void {
        const uid = store._restoredRide();
        if (!store._currentUserProfile() || store._currentRide() !== null || uid === null) return;
        patchState(store, { _currentRide: uid, _restoredRide: null });
      },

      /**
       * Uploads every ended ride not yet uploaded, one after another; the failures of this pass.
       * Fails with `RidesNotLoadedError` when the stored rides could not be read: their list is
       * empty then, and "nothing to send" would hide the rides left in storage.
       */
      async syncRides(context: DiagnosticRecord): Promise<RideUploadFailure[]> {
        await waitUntil(() => store.initialized(), RIDES_LOAD_MS).catch(() => undefined);
        if (store.callState() !== 'loaded') throw new RidesNotLoadedError();
        const failures: RideUploadFailure[] = [];
        for (const ride of [...store._ridesMap().values()]) {
          if (!ride.endStation || ride.synced) continue;
          try {
            await uploadRide(ride.uid, context);
          } catch (error) {
            failures.push(asUploadFailure(error, ride.uid));
          }
        }
        return failures;
      },

      _onClockTick: onClockTick,

      /** Loads the profile's rides on the chain; one queued later for another profile wins. */
      _initialize(profile: UserProfile | null): Promise<void> {
        const generation = ++store._generation.latest;
        const superseded = () => generation !== store._generation.latest;
        return store._mutations.run(async () => {
          if (superseded()) return;
          patchState(store, { ...setInitializing(), initialized: false });
          if (!profile) {
            patchState(store, { _currentRide: null, _restoredRide: null, _ridesMap: new Map(), _readFor: null, ...setLoaded(), ...setInitialized() });
            return;
          }
          try {
            const { kept, current } = await loadRides(profile);
            if (superseded() || !sameUserProfile(store._currentUserProfile(), profile)) return;
            patchState(store, { _ridesMap: kept, _currentRide: null, _restoredRide: current, _readFor: profile, ...setLoaded(), ...setInitialized() });
            if (current !== null) void navigateToTrackRide();
          } catch (error) {
            if (superseded()) return;
            // The rides stay stored; starts wait for a load that succeeds.
            patchState(store, { _ridesMap: new Map(), _currentRide: null, _restoredRide: null, _readFor: profile, ...setError('Could not load rides.'), ...setInitialized() });
            store._error('Could not load stored rides.', error);
          }
        });
      },
    };
  }),
  withHooks({
    onInit(store) {
      effect(() => {
        const profile = store._currentUserProfile();
        untracked(() => void store._initialize(profile));
      });
      effect(() => {
        const now = store._dates.currentDate().getTime();
        store._currentRide();
        store._httpRequestRunning();
        untracked(() => store._onClockTick(now));
      });
    },
  }),
);
