import { computed, effect, inject, untracked } from '@angular/core';
import { patchState, signalStore, withComputed, withHooks, withMethods, withProps, withState } from '@ngrx/signals';

import { ActionLane, userAction } from '../../core/actions/user-action';
import { setError, setLoaded, setLoading, withCallState } from '../../core/store/call-state.feature';
import { withLogger } from '../../core/store/logger.feature';
import { RailwayAuthStore } from '../backend/railway-auth.store';
import type { TrackedRide, TrackedRideStation } from '../backend/railway-models';
import { RouteKnowledgeService } from '../backend/route-knowledge.service';
import { injectChangeToasts } from '../stores/knowledge-change';
import {
  type GapStation,
  type NextJunction,
  type OfferedStations,
  type TrackedRideGap,
  finishingCodes,
  isJunction,
  markOffered,
  withGapFlags,
} from './tracked-ride-gaps';

type Id = number;

interface TrackedRideState {
  _rides: readonly TrackedRide[];
  _selectedRideId: Id | null;
  _stations: readonly TrackedRideStation[];
  nextAvailableStations: OfferedStations | null;
  selectedGap: TrackedRideGap | null;
  selectedStation: GapStation | null;
  selectedLocoTypeIds: ReadonlySet<Id>;
}

const REQUEST_FAILED = 'railwayKnowledge.trackedRideRequestFailed';

/** The user's tracked rides, the selected one with its stations, and the repair of its gaps. */
export const TrackedRideStore = signalStore(
  { providedIn: 'root' },
  withLogger('TrackedRideStore'),
  withCallState(),
  withState<TrackedRideState>({
    _rides: [],
    _selectedRideId: null,
    _stations: [],
    nextAvailableStations: null,
    selectedGap: null,
    selectedStation: null,
    selectedLocoTypeIds: new Set<Id>(),
  }),
  withProps(() => ({
    _service: inject(RouteKnowledgeService),
    _sessionId: inject(RailwayAuthStore).sessionId,
    _toasts: injectChangeToasts(),
    _listFetches: { count: 0 },
    _stationFetches: { count: 0 },
    // A station added or removed while another change of the stations is on its way would be
    // placed by positions that change goes on to shift.
    _repairLane: new ActionLane(),
  })),
  withProps((store) => ({
    /** From a pick or removal in the station list until the backend has answered. */
    repairing: store._repairLane.busy,
  })),
  withComputed((store) => {
    const selectedRide = computed(() => (store.loaded() ? (store._rides().find((ride) => ride.id === store._selectedRideId()) ?? null) : null));
    return {
      trackedRides: store._rides,
      selectedRide,
      trackedRideStations: computed(() => (selectedRide() ? withGapFlags(store._stations()) : [])),
    };
  }),
  withMethods((store) => {
    const resetRepair = () => patchState(store, { selectedStation: null, selectedGap: null, nextAvailableStations: null });

    const loadRides = async (): Promise<void> => {
      const fetch = ++store._listFetches.count;
      patchState(store, setLoading());
      try {
        const rides = await store._service.getTrackedRides();
        if (fetch === store._listFetches.count) patchState(store, { _rides: rides }, setLoaded());
      } catch (error) {
        // A list that stays "loading" would hide the page for good; `reload` retries.
        store._error('Could not load the tracked rides.', error);
        if (fetch === store._listFetches.count) patchState(store, { _rides: [] }, setError(error));
      }
    };

    /** Only the latest fetch lands; a failed one leaves the list empty. */
    const loadStations = async (rideId: Id): Promise<void> => {
      const fetch = ++store._stationFetches.count;
      try {
        const stations = await store._service.getTrackedRideStations(rideId);
        if (fetch === store._stationFetches.count) patchState(store, { _stations: stations });
      } catch (error) {
        store._error('Could not load the stations of the tracked ride.', error);
        if (fetch === store._stationFetches.count) patchState(store, { _stations: [] });
      }
    };

    /** The view shows what the backend holds again. */
    const failedRequest = (message: string, error: unknown, rideId: Id | undefined) => {
      store._error(message, error);
      patchState(store, setLoaded());
      resetRepair();
      if (rideId !== undefined) void loadStations(rideId);
      store._toasts.failure(REQUEST_FAILED);
    };

    const getNextAvailableStations = async (stationId: Id, previousStationId?: Id): Promise<void> => {
      patchState(store, setLoading(), { nextAvailableStations: null });
      try {
        const reply = await store._service.getNextAvailableStations(stationId, previousStationId);
        patchState(store, { nextAvailableStations: markOffered(reply, finishingCodes(store.selectedGap())) }, setLoaded());
      } catch (error) {
        failedRequest('Could not load the next stations.', error, store._selectedRideId() ?? undefined);
      }
    };

    const insert = async (ride: TrackedRide, station: GapStation, pos: number): Promise<boolean> => {
      const reply = await store._service.addStationToTrackedRide(ride.id, station.id, station.railwaySystemLine?.[0]?.id, pos);
      return reply.gapClosed === true;
    };

    const gapOutcome = async (ride: TrackedRide, gap: TrackedRideGap, closed: boolean, previous: GapStation | undefined, last: GapStation, index: number) => {
      if (closed) {
        resetRepair();
      } else {
        patchState(store, {
          selectedGap: { index, ...(previous ? { previousStation: previous } : {}), lastValidStation: last, nextValidStation: gap.nextValidStation },
          selectedStation: last,
        });
        await getNextAvailableStations(last.id, previous?.id);
      }
      await loadStations(ride.id);
    };

    const insertJunction = async (ride: TrackedRide, gap: TrackedRideGap, pick: NextJunction): Promise<boolean> => {
      let previous = gap.previousStation;
      let last: GapStation = gap.lastValidStation;
      let index = gap.index;
      for (const [k, between] of pick.stationsBetween.entries()) {
        const closed = await insert(ride, between, gap.index + k + 2);
        previous = last;
        last = between;
        index++;
        if (closed) {
          store._debug('Skipping junction because the gap is already closed.');
          await gapOutcome(ride, gap, true, previous, last, index);
          return true;
        }
      }
      const closed = await insert(ride, pick.junction, gap.index + pick.stationsBetween.length + 2);
      await gapOutcome(ride, gap, closed, last, pick.junction, index + 1);
      return closed;
    };

    /** "ok" unselects the ride and fetches the list again; anything else changes nothing. */
    const rideChange = async (send: () => Promise<unknown>): Promise<boolean> => {
      if ((await send()) !== 'ok') return false;
      patchState(store, { _selectedRideId: null });
      resetRepair();
      await loadRides();
      return true;
    };

    const addStationOrJunction = async (pick: GapStation | NextJunction, ride: TrackedRide): Promise<boolean> => {
      const gap = store.selectedGap();
      if (!gap) return false;
      patchState(store, setLoading());
      try {
        let closed: boolean;
        if (isJunction(pick)) {
          closed = await insertJunction(ride, gap, pick);
        } else {
          closed = await insert(ride, pick, gap.index + 2);
          await gapOutcome(ride, gap, closed, gap.lastValidStation, pick, gap.index + 1);
        }
        patchState(store, setLoaded());
        return closed;
      } catch (error) {
        // Stations sent before the failure stay at the backend: show its list, not the old gap.
        store._error('Could not add station or junction.', error);
        patchState(store, setLoaded());
        resetRepair();
        void loadStations(ride.id);
        return false;
      }
    };

    const removeStation = async (ride: TrackedRide, index: number): Promise<void> => {
      patchState(store, setLoading());
      try {
        await store._service.removeStationFromTrackedRide(ride.id, index + 1);
        await loadStations(ride.id);
        patchState(store, { nextAvailableStations: null }, setLoaded());
      } catch (error) {
        failedRequest('Could not remove the station.', error, ride.id);
      }
    };

    // Its failures are caught and shown inside; the guard refuses a second change meanwhile.
    const repair = userAction((change: () => Promise<boolean | void>) => change(), {
      context: 'TrackedRideStore',
      failureKey: REQUEST_FAILED,
      lane: store._repairLane,
    });

    return {
      _loadRides: loadRides,
      _loadStations: loadStations,

      reload(): Promise<void> {
        return store._sessionId() ? loadRides() : Promise.resolve();
      },

      setSelectedRideById(rideId: Id): void {
        // Another ride's stations must not show while this one's load.
        if (rideId !== store._selectedRideId()) patchState(store, { _stations: [] });
        patchState(store, { _selectedRideId: rideId, selectedLocoTypeIds: new Set<Id>() });
      },

      unsetSelectedRide(): void {
        resetRepair();
        patchState(store, { _selectedRideId: null });
      },

      changeSelectedLocoTypeIds(ids: readonly Id[]): void {
        patchState(store, { selectedLocoTypeIds: new Set(ids) });
      },

      setSelectedGap(gap?: TrackedRideGap | null): void {
        patchState(store, { selectedGap: gap ?? null });
      },

      setSelectedStation(station?: GapStation | null): void {
        patchState(store, { selectedStation: station ?? null });
      },

      unsetNextAvailableStations(): void {
        patchState(store, { nextAvailableStations: null });
      },

      resetNextAvailableStationsAndJunctionData: resetRepair,

      getNextAvailableStations,

      /** Inserts the pick into the selected gap; true once the backend reports the gap closed; refused while another change runs. */
      async addStationOrJunction(pick: GapStation | NextJunction, ride: TrackedRide): Promise<boolean> {
        return (await repair.run(() => addStationOrJunction(pick, ride))) ?? false;
      },

      async removeStation(ride: TrackedRide, index: number): Promise<void> {
        await repair.run(() => removeStation(ride, index));
      },

      saveTrackedRide(rideId: Id): Promise<boolean> {
        return rideChange(() => store._service.finishTrackedRide(rideId));
      },

      removeTrackedRide(rideId: Id): Promise<boolean> {
        return rideChange(() => store._service.deleteTrackedRide(rideId));
      },

      revertTrackedRide(rideId: Id): Promise<boolean> {
        return rideChange(() => store._service.revertTrackedRide(rideId));
      },
    };
  }),
  withHooks((store) => ({
    onInit() {
      effect(() => {
        const id = store._sessionId();
        untracked(() => {
          store._listFetches.count++;
          patchState(store, { _rides: [] });
          if (id) void store._loadRides();
        });
      });
      // Also when the same ride shows again after a loading phase: the backend may have changed it.
      effect(() => {
        const ride = store.selectedRide();
        untracked(() => {
          if (ride) void store._loadStations(ride.id);
        });
      });
    },
  })),
);
