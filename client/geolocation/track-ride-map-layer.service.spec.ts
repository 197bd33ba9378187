import * as L from 'leaflet';
import { beforeEach, describe, expect, it } from 'vitest';

import type { Location } from './location';
import { type LayerMap, TRACK_PIECE_POINTS, type TrackPoint, TrackRideMapLayerService, VIEW_SQUARE_METRES } from './track-ride-map-layer.service';

/** Keeps the layers it is given and the fits asked for; no drawing. */
class FakeMap implements LayerMap {
  readonly layers = new Set<L.Layer>();
  readonly fits: { bounds: L.LatLngBounds; options: L.FitBoundsOptions | undefined }[] = [];
  addLayer(layer: L.Layer) {
    this.layers.add(layer);
    return this as unknown as L.Map;
  }
  removeLayer(layer: L.Layer) {
    this.layers.delete(layer);
    return this as unknown as L.Map;
  }
  hasLayer(layer: L.Layer) {
    return this.layers.has(layer);
  }
  fitBounds(bounds: L.LatLngBoundsExpression, options?: L.FitBoundsOptions) {
    this.fits.push({ bounds: L.latLngBounds(bounds as L.LatLngBoundsLiteral), options });
    return this as unknown as L.Map;
  }
  of<T extends L.Layer>(type: abstract new (...args: never[]) => T): T[] {
    return [...this.layers].filter((layer): layer is T => layer instanceof type);
  }
  /** The track as drawn: the pieces' points joined, each joint once. */
  track(): [number, number][] {
    const pieces = this.of(L.Polyline).filter((layer) => !(layer instanceof L.Polygon));
    return pieces.flatMap((piece, i) => (piece.getLatLngs() as L.LatLng[]).slice(i === 0 ? 0 : 1).map((p): [number, number] => [p.lat, p.lng]));
  }
}

const path = (count: number, from = 0, lon = 10): TrackPoint[] => Array.from({ length: count }, (_, i) => ({ latitude: 53 + (from + i) * 0.001, longitude: lon }));
const here = (accuracy: number | null): Location => ({ timestamp: 0, latitude: 53.5, longitude: 10, accuracy });

let map: FakeMap;
let layers: TrackRideMapLayerService;
beforeEach(() => {
  map = new FakeMap();
  layers = new TrackRideMapLayerService();
});

describe('the track layer', () => {
  it('appends only the new positions when the list grows, across pieces', () => {
    layers.updateTrackPath(map, path(3));
    const first = map.of(L.Polyline)[0];
    layers.updateTrackPath(map, path(TRACK_PIECE_POINTS + 10));
    expect(map.of(L.Polyline)[0]).toBe(first);
    expect(map.of(L.Polyline)).toHaveLength(2);
    expect(map.track()).toEqual(path(TRACK_PIECE_POINTS + 10).map((p) => [p.latitude, p.longitude]));
    expect(layers.shownCount).toBe(TRACK_PIECE_POINTS + 10);
  });

  it.each([
    ['another ride', path(5, 0, 11)],
    ['a shorter list', path(2)],
    ['a changed point', [...path(2), { latitude: 0, longitude: 0 }, ...path(2, 3)]],
  ])('rebuilds the line for %s', (_case, next) => {
    layers.updateTrackPath(map, path(4));
    const before = map.of(L.Polyline)[0];
    layers.updateTrackPath(map, next);
    expect(map.of(L.Polyline)).not.toContain(before);
    expect(map.track()).toEqual(next.map((p) => [p.latitude, p.longitude]));
  });

  it('remembers a copy: a list that grew in place still appends', () => {
    const list = path(3);
    layers.updateTrackPath(map, list);
    list.push(...path(1, 3));
    layers.updateTrackPath(map, list);
    expect(map.track()).toHaveLength(4);
  });

  it.each([null, undefined, []])('removes the line for %j', (none) => {
    layers.updateTrackPath(map, path(3));
    layers.updateTrackPath(map, none);
    expect(map.of(L.Polyline)).toEqual([]);
    layers.updateTrackPath(map, path(2));
    expect(map.track()).toHaveLength(2);
  });
});

describe('the position layers', () => {
  it.each([
    [0, 1],
    [null, 1],
    [0.4, 1],
    [25, 25],
  ])('accuracy %j draws a circle of %d m, and the view fits the 4 km square, animated', (accuracy, radius) => {
    layers.updateCurrentLocation(map, here(accuracy));
    const [circle] = map.of(L.Circle);
    expect(circle.getRadius()).toBe(radius);
    expect(map.of(L.CircleMarker).filter((layer) => !(layer instanceof L.Circle))).toHaveLength(1);
    const [{ bounds, options }] = map.fits;
    expect(bounds.getCenter().lat).toBeCloseTo(53.5, 6);
    expect(bounds.getNorthWest().distanceTo(bounds.getSouthWest())).toBeCloseTo(VIEW_SQUARE_METRES, -1);
    expect(options).toEqual({ animate: true });
  });

  it('moves the same marker, and removes marker and circle without a position', () => {
    layers.updateCurrentLocation(map, here(5));
    const marker = map.of(L.CircleMarker)[0];
    layers.updateCurrentLocation(map, { ...here(5), latitude: 53.6 });
    expect(map.of(L.CircleMarker)[0]).toBe(marker);
    expect(marker.getLatLng().lat).toBe(53.6);
    layers.updateCurrentLocation(map, null);
    expect(map.layers.size).toBe(0);
  });

  it('clears everything', () => {
    layers.updateCurrentLocation(map, here(5));
    layers.updateTrackPath(map, path(3));
    layers.clear(map);
    expect(map.layers.size).toBe(0);
    expect(layers.shownCount).toBe(0);
  });
});
