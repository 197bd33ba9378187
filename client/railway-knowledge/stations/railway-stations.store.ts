import { computed, inject } from '@angular/core';
import { patchState, signalStore, withComputed, withMethods, withProps, withState } from '@ngrx/signals';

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
  }),
  withProps(() => {
    const service = inject(RouteKnowledgeService);
    return {
      _service: service,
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
    /** The next stations after `stationId`, coming from the second-to-last selected station. */
    const fetchNext = async (stationId: number): Promise<void> => {
      const selected = store.selectedStations();
      const previous = selected.length >= 2 ? selected[selected.length - 2] : undefined;
      const reply = await store._service.getNextAvailableStations(stationId, previous?.id);
      patchState(store, { nextAvailableStations: reply.nextStations, nextAvailableJunctions: reply.junctions });
    };
    const resetNext = () => patchState(store, { nextAvailableStations: [], nextAvailableJunctions: [] });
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
