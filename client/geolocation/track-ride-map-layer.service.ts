import { Injectable } from '@angular/core';
import * as L from 'leaflet';

import type { Location } from './location';

export interface TrackPoint {
  readonly latitude: number;
  readonly longitude: number;
}

/** What of a map the layers use: a fake can stand in for it in tests. */
export type LayerMap = Pick<L.Map, 'addLayer' | 'removeLayer' | 'hasLayer' | 'fitBounds'>;

/** Width of the square the view is fitted to around a new position, in metres. */
export const VIEW_SQUARE_METRES = 4_000;
/**
 * Points per piece of the track line. A new point redraws only the last piece, and pieces out of
 * view are skipped when the view moves, so a long ride costs no more per position than a short one.
 */
export const TRACK_PIECE_POINTS = 256;

const MARKER_STYLE: L.CircleMarkerOptions = { radius: 6, color: '#005eb8', weight: 2, fillColor: '#2b9af3', fillOpacity: 0.9, interactive: false };
const CIRCLE_STYLE: L.CircleOptions = { radius: 1, color: '#2b9af3', weight: 1, fillColor: '#2b9af3', fillOpacity: 0.15, interactive: false };
const LINE_STYLE: L.PolylineOptions = { color: '#3084d7', weight: 5, opacity: 0.85, lineCap: 'round', lineJoin: 'round', interactive: false };

const latLngOf = (point: TrackPoint): L.LatLngTuple => [point.latitude, point.longitude];

/** The position marker, its accuracy circle and the recorded track of one map. */
@Injectable()
export class TrackRideMapLayerService {
  private marker: L.CircleMarker | null = null;
  private circle: L.Circle | null = null;
  /** The line in pieces; each piece starts at the last point of the one before. */
  private pieces: L.Polyline[] = [];
  /** Copies of the positions the line shows: the ride's list grows in place. */
  private shown: L.LatLngTuple[] = [];

  updateCurrentLocation(map: LayerMap, location: Location | null | undefined): void {
    if (!location) {
      this.removeLocation(map);
      return;
    }
    const at = L.latLng(location.latitude, location.longitude);
    const radius = Math.max(1, location.accuracy ?? 0);
    if (!this.circle) this.circle = L.circle(at, { ...CIRCLE_STYLE, radius });
    if (!this.marker) this.marker = L.circleMarker(at, MARKER_STYLE);
    this.circle.setLatLng(at).setRadius(radius);
    this.marker.setLatLng(at);
    for (const layer of [this.circle, this.marker]) {
      if (!map.hasLayer(layer)) map.addLayer(layer);
      layer.bringToFront();
    }
    map.fitBounds(at.toBounds(VIEW_SQUARE_METRES), { animate: true });
  }

  updateTrackPath(map: LayerMap, positions: readonly TrackPoint[] | null | undefined): void {
    if (!positions || positions.length === 0) {
      this.removeTrack(map);
      return;
    }
    if (this.extends(positions)) {
      this.append(map, positions.slice(this.shown.length).map(latLngOf));
    } else {
      this.removeTrack(map);
      this.append(map, positions.map(latLngOf));
    }
    for (const piece of this.pieces) if (!map.hasLayer(piece)) map.addLayer(piece);
  }

  clear(map: LayerMap): void {
    this.removeLocation(map);
    this.removeTrack(map);
    this.marker = null;
    this.circle = null;
  }

  /** How many positions the line shows. */
  get shownCount(): number {
    return this.shown.length;
  }

  /** The new list starts with exactly the positions shown, in order. */
  private extends(positions: readonly TrackPoint[]): boolean {
    if (this.shown.length === 0 || positions.length < this.shown.length) return false;
    for (let i = 0; i < this.shown.length; i++) {
      const [lat, lng] = this.shown[i];
      if (positions[i].latitude !== lat || positions[i].longitude !== lng) return false;
    }
    return true;
  }

  private append(map: LayerMap, points: readonly L.LatLngTuple[]): void {
    let index = 0;
    while (index < points.length) {
      let piece = this.pieces.at(-1);
      if (!piece || piece.getLatLngs().length >= TRACK_PIECE_POINTS) {
        const joint = this.shown.at(-1);
        piece = L.polyline(joint ? [joint] : [], LINE_STYLE);
        this.pieces.push(piece);
        map.addLayer(piece);
      }
      const room = TRACK_PIECE_POINTS - piece.getLatLngs().length;
      const taken = points.slice(index, index + room);
      if (taken.length === 1) piece.addLatLng(taken[0]);
      else piece.setLatLngs([...(piece.getLatLngs() as L.LatLng[]), ...taken.map((point) => L.latLng(point))]);
      for (const point of taken) this.shown.push(point);
      index += taken.length;
      // Behind the marker and the circle.
      piece.bringToBack();
    }
  }

  private removeLocation(map: LayerMap): void {
    for (const layer of [this.marker, this.circle]) if (layer && map.hasLayer(layer)) map.removeLayer(layer);
  }

  private removeTrack(map: LayerMap): void {
    for (const piece of this.pieces) if (map.hasLayer(piece)) map.removeLayer(piece);
    this.pieces = [];
    this.shown = [];
  }
}
