import { Injectable, computed, inject } from '@angular/core';
import * as L from 'leaflet';

import type { MapFeatureGroup } from '../../ui-components/map/map-layers';
import type { TrackedRide, TrackedRideStation } from '../backend/railway-models';
import { LeafletService } from '../map/leaflet.service';
import { MapMarkerHelper, type MarkerColour, type StationMarker, stationLatLng } from '../map/map-markers';
import { markerClusterGroup } from '../map/marker-cluster';
import type { GapStation, NextJunction, OfferedStations } from './tracked-ride-gaps';
import { TrackedRideStore } from './tracked-ride.store';

export const LINE_COLOURS = { default: '#0040FF', gap: '#8F00FF', calculated: '#FFD700' } as const;

/** The line from a station to the next, coloured by the earlier one. */
export function rideLineStyle(from: TrackedRideStation): L.PolylineOptions {
  if (from.nextIsMissing) return { color: LINE_COLOURS.gap, dashArray: '20 20' };
  return { color: from.isCalculated ? LINE_COLOURS.calculated : LINE_COLOURS.default };
}

export function rideLines(stations: readonly TrackedRideStation[]): L.Polyline[] {
  const lines: L.Polyline[] = [];
  for (let i = 1; i < stations.length; i++) {
    const [from, to] = [stations[i - 1], stations[i]];
    const [a, b] = [stationLatLng(from), stationLatLng(to)];
    if (!a || !b) continue;
    lines.push(L.polyline([a, b], rideLineStyle(from)).bindTooltip(`Von ${from.idCode ?? ''} - ${from.name} nach ${to.idCode ?? ''} - ${to.name}`));
  }
  return lines;
}

/**
 * One cluster group per offered record, so copies of a station on several lines would gather;
 * after the split by line each holds one marker, so none ever forms.
 */
export function offeredMarkers(offered: OfferedStations, pick: (pick: GapStation | NextJunction) => void, leaflet = new LeafletService()): L.FeatureGroup[] {
  const groups: L.FeatureGroup[] = [];
  const add = (marker: StationMarker | null, chosen: GapStation | NextJunction) => {
    if (!marker) return;
    marker.on('click', () => pick(chosen));
    groups.push(markerClusterGroup().addLayer(marker));
  };
  for (const station of offered.nextStations) {
    add(leaflet.createStationMarker(station, MapMarkerHelper.iconUrl(station.finishesTrackedRideGap ? 'gold' : 'blue')), station);
  }
  for (const entry of offered.junctions) {
    const colour: MarkerColour = entry.finishesTrackedRideGap ? 'gold' : 'violet';
    add(leaflet.createJunctionMarker(entry, MapMarkerHelper.iconUrl(colour)), entry);
  }
  return groups;
}

/** The selected ride on the map: its lines, what is offered next, and the station it continues from. */
@Injectable({ providedIn: 'root' })
export class TrackedRideMapService {
  private readonly store = inject(TrackedRideStore);
  private readonly leaflet = inject(LeafletService);

  readonly selectedRideMapData = computed<MapFeatureGroup[]>(() => {
    const ride = this.store.selectedRide();
    if (!ride) return [];
    const selected = this.store.selectedStation();
    const offered = this.store.nextAvailableStations();
    const groups: MapFeatureGroup[] = [{ featureGroup: L.featureGroup(rideLines(this.store.trackedRideStations())), bringToBack: true, useBounds: !selected }];
    if (offered) {
      const markers = offeredMarkers(offered, (chosen) => this.pick(chosen, ride), this.leaflet);
      groups.push({ featureGroup: L.featureGroup(markers), bringToBack: false, useBounds: true });
    }
    const marker = selected && this.leaflet.createStationMarker(selected, MapMarkerHelper.iconUrl('red'));
    if (marker) groups.push({ featureGroup: L.featureGroup([marker]), bringToBack: false, useBounds: false });
    return groups;
  });

  private pick(chosen: GapStation | NextJunction, ride: TrackedRide): void {
    if (this.store.selectedRide()) void this.store.addStationOrJunction(chosen, ride);
  }
}
