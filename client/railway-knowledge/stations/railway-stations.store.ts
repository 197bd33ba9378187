import { computed, inject } from '@angular/core';
import { patchState, signalStore, withComputed, withMethods, withProps, withState } from '@ngrx/signals';

import { LatestRequest } from '../../core/actions/latest-request';
import { RailwayAuthStore } from '../backend/railway-auth.store';
import type { JunctionEntry, NextStationsReply, RailwayStation } from '../backend/railway-models';
import { RouteKnowledgeService } from '../backend/route-knowledge.service';
import { SessionList } from '../stores/session-list';

interface RailwayStationsState {
  nextAvailableStations: readonly RailwayStation[];
  nextAvailableJunctions: readonly JunctionEntry[];
  selectedStation: RailwayStation | undefined;
  selectedStations: readonly RailwayStation[];
  startStationSearchWord: string;
  /** The offer after the last selected station is on its way; the one shown belongs to an earlier station. */
  nextLoading: boolean;
}

/** Transfer points are no stations a route may start at. */
const isTransferPoint = (station: RailwayStation) => station.name.startsWith('StrUeb');

/** Start stations for a search word of two or more characters, matched on the enhanced name in any case. */
export function filterStartStations(stations: readonly RailwayStation[], word: string, stationSelected: boolean): RailwayStation[] {
  if (stationSelected || word.length < 2) return [];
  const wanted = word.toLowerCase();
  return stations.filter((station) => (station.enhancedName ?? '').toLowerCase().includes(wanted));
}

/** Every backend station, and the route the add-route page builds from them. */
export const RailwayStationsStore = signalStore(
  { providedIn: 'root' },
  withState<RailwayStationsState>({
    nextAvailableStations: [],
    nextAvailableJunctions: [],
    selectedStation: undefined,
    selectedStations: [],
    startStationSearchWord: '',
    nextLoading: false,
  }),
  withProps(() => {
    const service = inject(RouteKnowledgeService);
    return {
      _service: service,
      _nextRequests: new LatestRequest(),
      _stations: new SessionList(inject(RailwayAuthStore).sessionId, async () => (await service.getAvailableStations()).filter((s) => !isTransferPoint(s))),
    };
  }),
  withComputed((store) => ({
    stations: computed(() => store._stations.items()),
    stationSelected: computed(() => store.selectedStations().length > 0),
    nextAvailableStationData: computed<NextStationsReply>(() => ({
      junctions: [...store.nextAvailableJunctions()],
      nextStations: [...store.nextAvailableStations()],
    })),
    filteredStartStations: computed(() =>
      filterStartStations(store._stations.items(), store.startStationSearchWord(), store.selectedStations().length > 0),
    ),
  })),
  withMethods((store) => {
    /**
     * The next stations after `stationId`, coming from the second-to-last selected station. Only
     * the newest request's reply is shown: an older one would offer stations that are no neighbours.
     */
    const fetchNext = async (stationId: number): Promise<void> => {
      const isCurrent = store._nextRequests.begin();
      const selected = store.selectedStations();
      const previous = selected.length >= 2 ? selected[selected.length - 2] : undefined;
      patchState(store, { nextLoading: true });
      try {
        const reply = await store._service.getNextAvailableStations(stationId, previous?.id);
        if (isCurrent()) patchState(store, { nextAvailableStations: reply.nextStations, nextAvailableJunctions: reply.junctions });
      } finally {
        if (isCurrent()) patchState(store, { nextLoading: false });
      }
    };
    const resetNext = () => {
      store._nextRequests.supersede();
      patchState(store, { nextAvailableStations: [], nextAvailableJunctions: [], nextLoading: false });
    };
    return {
      setSelectedStation(station: RailwayStation | undefined): void {
        patchState(store, { selectedStation: station });
      },
      addStation(station: RailwayStation): void {
        patchState(store, { selectedStations: [...store.selectedStations(), station], selectedStation: station });
      },
      getNextAvailableStations: fetchNext,
      /** Drops the station at `index` and all after it, then offers what may follow the new last one. */
      async removeSelectedStations(index: number): Promise<void> {
        const kept = store.selectedStations().slice(0, index);
        patchState(store, { selectedStations: kept });
        const last = kept.at(-1);
        if (last) await fetchNext(last.id);
        else resetNext();
      },
      resetNextAvailableStationsAndJunctions: resetNext,
      resetSelectedStations(): void {
        patchState(store, { selectedStation: undefined, selectedStations: [] });
      },
      updateStartStationSearchWord(startStationSearchWord: string): void {
        patchState(store, { startStationSearchWord });
      },
    };
  }),
);
