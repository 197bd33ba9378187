import { Injectable, computed, inject, signal } from '@angular/core';

import { LoggerService } from '../../core/logging/logger.service';
import type { NextStationsReply, RailwayStation } from '../backend/railway-models';
import { RouteKnowledgeService } from '../backend/route-knowledge.service';
import { RailwayStationsStore } from '../stations/railway-stations.store';

/** One per selected station: from the station before it (the first from itself). */
export interface SelectedStationsSegment {
  readonly startStation: RailwayStation;
  readonly endStation: RailwayStation;
}

/** One segment of a saved route, on the later station's first line. */
export interface SavingSegment {
  readonly fromStationId: number;
  readonly toStationId: number;
  readonly railwaySystemLineId?: number;
}

/** An offered pick: a junction with the stations before it, or a plain station as its own junction. */
export interface NextPossibleStationEntry {
  readonly junction: RailwayStation;
  readonly stationsBetween: readonly RailwayStation[];
  readonly category: 'junctions' | 'stations';
  readonly type: 'junction' | 'station';
}

export interface NextPossibleStationGroup {
  readonly category: 'stations' | 'junctions';
  readonly name: string;
  readonly list: readonly NextPossibleStationEntry[];
}

/** The offered picks, junctions first. */
export function offeredPicks(reply: NextStationsReply | null): NextPossibleStationEntry[] {
  if (!reply) return [];
  return [
    ...reply.junctions.map((entry): NextPossibleStationEntry => ({ junction: entry.junction, stationsBetween: entry.stationsBetween, category: 'junctions', type: 'junction' })),
    ...reply.nextStations.map((station): NextPossibleStationEntry => ({ junction: station, stationsBetween: [], category: 'stations', type: 'station' })),
  ];
}

/** The route as the backend takes it: one segment per station after the first. */
export function savingSegments(stations: readonly RailwayStation[]): SavingSegment[] {
  return stations.slice(1).map((to, i) => {
    const line = to.railwaySystemLine?.[0];
    return { fromStationId: stations[i].id, toStationId: to.id, ...(line ? { railwaySystemLineId: line.id } : {}) };
  });
}

/** The route the add-route page builds, its segments, and what may follow its last station. */
@Injectable({ providedIn: 'root' })
export class AddRouteStationService {
  private readonly stations = inject(RailwayStationsStore);
  private readonly routeKnowledge = inject(RouteKnowledgeService);
  private readonly logger = inject(LoggerService);

  readonly selectedStations = this.stations.selectedStations;
  readonly selectedStation = this.stations.selectedStation;
  /** The offer shown is not yet the one after the last station: it takes no pick. */
  readonly nextLoading = this.stations.nextLoading;
  readonly selectedStationsSegments = signal<readonly SelectedStationsSegment[]>([]);
  /** The stations store's offer, followed as it changes (empty lists after a reset). */
  readonly nextStationsPossibleWaypoints = computed<NextStationsReply | null>(() => this.stations.nextAvailableStationData());
  readonly nextSfStations = computed(() => offeredPicks(this.nextStationsPossibleWaypoints()));
  readonly isSavingAllowed = signal(false);
  readonly nextPossibleStations = computed<NextPossibleStationGroup[]>(() => [
    { category: 'stations', name: 'railwayKnowledge.nextStations', list: this.nextSfStations() },
    { category: 'junctions', name: 'railwayKnowledge.nextJunctions', list: [] },
  ]);

  resetStationsAndSegment(): void {
    this.stations.resetSelectedStations();
    this.stations.resetNextAvailableStationsAndJunctions();
    this.selectedStationsSegments.set([]);
    this.isSavingAllowed.set(false);
    this.stations.setSelectedStation(undefined);
  }

  /** Adds the station and asks what may follow it; a failed ask keeps the earlier offer. */
  async addSelectedStation(station: RailwayStation): Promise<void> {
    this.add(station);
    try {
      await this.stations.getNextAvailableStations(station.id);
    } catch (error) {
      this.logger.error('AddRouteStationService', 'Could not get the next stations.', error);
    }
  }

  /** A pick from the offer, with the stations before it; refused while the offer is being replaced. */
  async addOffered(stationsBetween: readonly RailwayStation[], station: RailwayStation): Promise<void> {
    if (this.nextLoading()) return;
    this.addStationsBetween(stationsBetween);
    await this.addSelectedStation(station);
  }

  addStationsBetween(stations: readonly RailwayStation[]): void {
    for (const station of stations) this.add(station);
  }

  /** Removes the first station with the code and every station after it. */
  async removeStationByIdCode(idCode: string | null | undefined): Promise<void> {
    const index = this.selectedStations().findIndex((station) => station.idCode === idCode);
    if (index < 0) return;
    this.selectedStationsSegments.update((segments) => segments.slice(0, index));
    const fetched = this.stations.removeSelectedStations(index);
    this.afterChange();
    try {
      await fetched;
    } catch (error) {
      this.logger.error('AddRouteStationService', 'Could not get the next stations.', error);
    }
  }

  /** Sends the route driven on `date`; the backend's result ("ok" when saved). */
  saveRouteToServer(date: Date): Promise<unknown> {
    return this.routeKnowledge.addRidesFromRailwayKnowledgeManager(date, savingSegments(this.selectedStations()));
  }

  getFirstStation(): RailwayStation | undefined {
    return this.selectedStations()[0];
  }

  getLastStation(): RailwayStation | undefined {
    return this.selectedStations().at(-1);
  }

  private add(station: RailwayStation): void {
    const last = this.getLastStation();
    this.selectedStationsSegments.update((segments) => [...segments, { startStation: last ?? station, endStation: station }]);
    this.stations.addStation(station);
    this.afterChange();
  }

  private afterChange(): void {
    this.isSavingAllowed.set(this.selectedStations().length > 1);
    this.stations.setSelectedStation(this.getLastStation());
  }
}
