import { Injectable, computed, inject } from '@angular/core';
import * as L from 'leaflet';

import type { MapFeatureGroup } from '../../ui-components/map/map-layers';
import type { NextStationsReply, RailwayStation } from '../backend/railway-models';
import { LeafletService } from '../map/leaflet.service';
import { MapMarkerHelper, type StationMarker, stationLatLng } from '../map/map-markers';
import { AddRouteStationService, type SelectedStationsSegment } from './add-route-station.service';

export const SEGMENT_STYLE: L.PolylineOptions = { color: 'green', weight: 5 };

/** The route's segments as lines; a segment with an end lacking coordinates is left out. */
export function segmentLines(segments: readonly SelectedStationsSegment[]): L.Polyline[] {
  return segments.flatMap(({ startStation, endStation }) => {
    const [a, b] = [stationLatLng(startStation), stationLatLng(endStation)];
    return a && b ? [L.polyline([a, b], SEGMENT_STYLE)] : [];
  });
}

/** Blue markers for the offered stations and violet ones for the junctions, each picking on click. */
export function offeredRouteMarkers(
  offer: NextStationsReply,
  pick: (station: RailwayStation, stationsBetween: readonly RailwayStation[]) => void,
  leaflet = new LeafletService(),
): StationMarker[] {
  const markers: StationMarker[] = [];
  for (const station of offer.nextStations) {
    const marker = leaflet.createStationMarker(station, MapMarkerHelper.iconUrl('blue'));
    if (marker) markers.push(marker.on('click', () => pick(station, [])));
  }
  for (const entry of offer.junctions) {
    const marker = leaflet.createJunctionMarker(entry, MapMarkerHelper.iconUrl('violet'));
    if (marker) markers.push(marker.on('click', () => pick(entry.junction, entry.stationsBetween)));
  }
  return markers;
}

/** What the add-route map shows: the route so far, what may follow, and the segments. */
@Injectable({ providedIn: 'root' })
export class AddRouteMapService {
  private readonly route = inject(AddRouteStationService);
  private readonly leaflet = inject(LeafletService);

  readonly mapFeatureGroups = computed<MapFeatureGroup[]>(() => {
    const selected = this.route.selectedStations();
    const offer = this.route.nextStationsPossibleWaypoints();
    const segments = this.route.selectedStationsSegments();
    const groups: MapFeatureGroup[] = [];
    if (selected.length > 0) {
      const markers = selected.map((station) => this.leaflet.createStationMarker(station, MapMarkerHelper.iconUrl('red'))).filter((m) => m !== null);
      groups.push({ featureGroup: L.featureGroup(markers), bringToBack: false, useBounds: !offer });
    }
    if (offer) {
      const markers = offeredRouteMarkers(offer, (station, between) => void this.pick(station, between), this.leaflet);
      groups.push({ featureGroup: L.featureGroup(markers), bringToBack: false, useBounds: true });
    }
    if (segments.length > 0) groups.push({ featureGroup: L.featureGroup(segmentLines(segments)), bringToBack: true, useBounds: false });
    return groups;
  });

  /** A second click on the marker just picked would add its station twice (a segment to itself). */
  private async pick(station: RailwayStation, stationsBetween: readonly RailwayStation[]): Promise<void> {
    if (this.route.getLastStation()?.id === station.id) return;
    await this.route.addOffered(stationsBetween, station);
  }
}
