import { Injector, computed, effect, inject, untracked } from '@angular/core';
import type { AbstractControl } from '@angular/forms';
import { patchState, signalStore, withComputed, withHooks, withMethods, withProps, withState } from '@ngrx/signals';
import { firstValueFrom } from 'rxjs';

import { toLocalDateString } from '../core/clock/calendar';
import { DeviceStore } from '../core/device/device.store';
import { ScopedKeyValueStorageService } from '../core/storage/scoped-key-value-storage.service';
import { UserStorageKeys } from '../core/storage/storage-keys';
import { setError, withCallState } from '../core/store/call-state.feature';
import { withCurrentUser } from '../core/store/current-user.feature';
import { withLogger } from '../core/store/logger.feature';
import { runProfileLoad } from '../core/store/run-first-load';
import { SyncHttpService } from '../core/sync-http/sync-http.service';
import { syncServerUrl } from '../core/sync-http/sync-server-url';
import { ProfileRecords } from '../core/user/profile-records';
import type { UserProfile } from '../core/user/user-profile';
import { RideStore } from '../geolocation/ride.store';
import type { Ride } from '../geolocation/ride';
import type { VelbAccessData } from '../core/configuration/configuration.store';
import {
  type DigitalOrderVelbUserRole,
  type GeoStation,
  type LocoType,
  locoTypesFromServer,
  locoTypesReplySchema,
  stationsFromServer,
  stationsReplySchema,
  storedLocoTypesSchema,
  storedStationsSchema,
  storedStationsVersionSchema,
} from './drive-records';

export type { DigitalOrderVelbUserRole, GeoStation, LocoType, VelbAccessData } from './drive-records';

export interface DigitalOrderPosition {
  readonly top: number;
  readonly left: number;
  readonly width: number;
  readonly height: number;
}

export interface DriveSelection {
  selectedDate: string;
  selectedTrainNumber: number | null;
  selectedLocoTypes: readonly LocoType['id'][];
  selectedVelbAccessData: VelbAccessData | null;
  selectedVelbUserRole: DigitalOrderVelbUserRole;
}

export type DriveSelectionField = keyof DriveSelection;

interface DriveState extends DriveSelection {
  runningDigitalOrderQxb: boolean;
  digitalOrderQxbPosition: DigitalOrderPosition | null;
  _digitalOrderQxbLastElement: Element | null;
  runningDigitalOrderVelb: boolean;
  runningDriveAdvisory: boolean;
  splitAreaDragging: boolean;
  _locoTypes: ReadonlySet<LocoType>;
  _stations: ReadonlySet<GeoStation>;
  _stationsVersion: string | undefined;
}

const LOCO_TYPES_FAILED = 'Error synchronizing loco types';
const STATIONS_FAILED = 'Error synchronizing stations';
const LOAD_FAILED = 'Could not initialize DriveStore.';

/**
 * Drive mode's selection and running flags (memory only: a reload ends every drive activity
 * without telling the outside services) and the current user's locomotive types and stations,
 * brought by the synchronisation run and kept per user.
 */
export const DriveStore = signalStore(
  { providedIn: 'root' },
  withCallState(),
  withLogger('DriveStore'),
  withCurrentUser(),
  withState<DriveState>(() => ({
    runningDigitalOrderQxb: false,
    digitalOrderQxbPosition: null,
    _digitalOrderQxbLastElement: null,
    runningDigitalOrderVelb: false,
    runningDriveAdvisory: false,
    selectedDate: toLocalDateString(new Date()),
    selectedTrainNumber: null,
    selectedLocoTypes: [],
    selectedVelbAccessData: null,
    selectedVelbUserRole: 'LeadingTrainDriver',
    splitAreaDragging: false,
    _locoTypes: new Set(),
    _stations: new Set(),
    _stationsVersion: undefined,
  })),
  withProps((store) => ({ _records: new ProfileRecords(store._currentUserProfile) })),
  withComputed((store, injector = inject(Injector)) => {
    // Taken when first read: the stored rides load with the services that follow the first page.
    const rideRunning = computed(() => injector.get(RideStore).rideRunning());
    return {
      rideRunning,
      // The QXB order uses none of the selection.
      running: computed(() => rideRunning() || store.runningDigitalOrderVelb() || store.runningDriveAdvisory()),
      runningDigitalOrder: computed(() => store.runningDigitalOrderQxb() || store.runningDigitalOrderVelb()),
      locoTypes: computed(() => [...store._locoTypes()]),
      stations: computed(() => [...store._stations()]),
    };
  }),
  withMethods((store, http = inject(SyncHttpService), device = inject(DeviceStore), storage = inject(ScopedKeyValueStorageService)) => {
    const logSkipped = (what: string, skipped: number) => {
      if (skipped > 0) store._warn(`Skipped ${skipped} unusable ${what} entries.`);
    };

    const read = async (profile: UserProfile): Promise<Partial<DriveState>> => {
      const [locoTypes, stations, version] = await Promise.all([
        storage.get<unknown>(UserStorageKeys.locoTypes, profile),
        storage.get<unknown>(UserStorageKeys.stations, profile),
        storage.get<unknown>(UserStorageKeys.stationsVersion, profile),
      ]);
      const storedLocoTypes = storedLocoTypesSchema.safeParse(locoTypes ?? []);
      const storedStations = storedStationsSchema.safeParse(stations ?? []);
      const storedVersion = storedStationsVersionSchema.safeParse(version ?? undefined);
      if (!storedLocoTypes.success) store._warn('Stored loco types are unreadable; starting without them.');
      // Without the list the held version would make the next run hear "unchanged" for ever.
      const stationsUsable = storedStations.success && storedVersion.success;
      if (!stationsUsable) store._warn('Stored stations are unreadable; starting without them.');
      return {
        _locoTypes: new Set(storedLocoTypes.success ? storedLocoTypes.data : []),
        _stations: new Set(stationsUsable ? (storedStations.data as GeoStation[]) : []),
        _stationsVersion: stationsUsable ? storedVersion.data : undefined,
      };
    };

    const fail = (message: string, cause: unknown) => {
      patchState(store, setError(message));
      store._error(message, cause);
    };

    return {
      setRunningDigitalOrderQxb(running: boolean): void {
        patchState(store, { runningDigitalOrderQxb: running });
      },
      setRunningDigitalOrderVelb(running: boolean): void {
        patchState(store, { runningDigitalOrderVelb: running });
      },
      setRunningDriveAdvisory(running: boolean): void {
        patchState(store, { runningDriveAdvisory: running });
      },
      showDigitalOrder(element: Element): void {
        const rect = element.getBoundingClientRect();
        const view = element.ownerDocument?.defaultView;
        patchState(store, {
          digitalOrderQxbPosition: {
            top: rect.top + (view?.scrollY ?? 0),
            left: rect.left + (view?.scrollX ?? 0),
            width: rect.width,
            height: rect.height,
          },
          _digitalOrderQxbLastElement: element,
        });
      },
      /** Only the placeholder that set the position may clear it: another may show the frame now. */
      hideDigitalOrder(element: Element): void {
        if (store._digitalOrderQxbLastElement() !== element) return;
        patchState(store, { digitalOrderQxbPosition: null, _digitalOrderQxbLastElement: null });
      },
      updateFromField<K extends DriveSelectionField>(name: K, field: Pick<AbstractControl<DriveSelection[K] | null>, 'enabled' | 'valid' | 'value'>): void {
        if (!field.enabled || !field.valid) return;
        patchState(store, { [name]: field.value } as Partial<DriveState>);
      },
      updateFromContinuedRide(ride: Pick<Ride, 'trainNumber' | 'locoTypes'>): void {
        const trainNumber = Number(ride.trainNumber);
        patchState(store, {
          selectedTrainNumber: Number.isFinite(trainNumber) ? trainNumber : null,
          selectedLocoTypes: [...ride.locoTypes],
        });
      },
      setSplitAreaDragging(dragging: boolean): void {
        patchState(store, { splitAreaDragging: dragging });
      },
      /** Never fails: a failure shows as the error call state and in the log, the old list stays. */
      async syncLocoTypes(): Promise<void> {
        const profile = store._currentUserProfile();
        if (!profile) return;
        try {
          const syncDevice = store._currentUser()?.syncDevice;
          const deviceIdCode = device.deviceIdCode();
          if (!syncDevice?.serverUrl || !syncDevice.syncSecret || !deviceIdCode) throw new Error('No device registration or device id.');
          const reply = await firstValueFrom(
            http.doPostRequest(syncServerUrl(syncDevice.serverUrl, 'locotypeknowledge', 'getLocoTypesForSyncClient'), [
              ['syncSecret', syncDevice.syncSecret],
              ['deviceIdCode', deviceIdCode],
            ]),
          );
          const { kept, skipped } = locoTypesFromServer(locoTypesReplySchema.parse(reply).result);
          logSkipped('loco type', skipped);
          await store._records.write(
            profile,
            () => storage.set(UserStorageKeys.locoTypes, profile, kept),
            () => patchState(store, { _locoTypes: new Set(kept) }),
          );
        } catch (error) {
          fail(LOCO_TYPES_FAILED, error);
        }
      },
      /** Never fails; takes a list over only for a new version with entries, the list stored before its version. */
      async syncStations(): Promise<void> {
        const profile = store._currentUserProfile();
        if (!profile) return;
        try {
          const syncDevice = store._currentUser()?.syncDevice;
          if (!syncDevice?.serverUrl || !syncDevice.syncSecret) throw new Error('No device registration.');
          // Memory may still hold another user's version: "unchanged" against it would keep this one's list out.
          const held = await store._records.read(profile, { memory: () => store._stationsVersion(), stored: async () => (await read(profile))._stationsVersion });
          const reply = await firstValueFrom(
            http.doPostRequest(syncServerUrl(syncDevice.serverUrl, 'syncrideknowledge', 'geoStationList'), [
              ['syncSecret', syncDevice.syncSecret],
              ['version', held ?? ''],
            ]),
          );
          const { version, geoStations } = stationsReplySchema.parse(reply).result;
          const { kept, skipped } = stationsFromServer(geoStations);
          logSkipped('station', skipped);
          if (version === held || kept.length === 0) return;
          await store._records.write(
            profile,
            async () => {
              await storage.set(UserStorageKeys.stations, profile, kept);
              await storage.set(UserStorageKeys.stationsVersion, profile, version);
            },
            () => patchState(store, { _stations: new Set(kept), _stationsVersion: version }),
          );
        } catch (error) {
          fail(STATIONS_FAILED, error);
        }
      },
      async _load(profile: UserProfile | null): Promise<void> {
        store._debug('Initializing DriveStore...');
        await runProfileLoad(
          store,
          store._records,
          profile,
          async () => (profile ? read(profile) : {}),
          { state: LOAD_FAILED, log: LOAD_FAILED },
        );
      },
    };
  }),
  withHooks({
    onInit(store) {
      effect(() => {
        const profile = store._currentUserProfile();
        untracked(() => void store._load(profile));
      });
    },
  }),
);
