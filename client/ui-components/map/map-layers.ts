import * as L from 'leaflet';

/** A group of markers or lines that a page shows on the map. */
export interface MapFeatureGroup {
  readonly featureGroup: L.FeatureGroup;
  /** Moves the group behind the groups added before it. */
  readonly bringToBack: boolean;
  /** The view is fitted to cover this group (with the other groups that ask for it). */
  readonly useBounds: boolean;
}

// User agents of touch devices, where a finger needs more room to hit a line than a pointer.
const TOUCH_AGENT = /Android|webOS|iPhone|iPad|iPod|Opera Mini/i;

/** Options of a new map: the whole country in view, lines drawn on a canvas. */
export function defaultMapOptions(userAgent = navigator.userAgent): L.MapOptions {
  return {
    zoom: 6,
    center: [51.163361, 10.447683],
    preferCanvas: true,
    renderer: L.canvas({ tolerance: TOUCH_AGENT.test(userAgent) ? 15 : 0 }),
  };
}

/**
 * Replaces every layer of the map with the base layer and then the groups in list order, and fits
 * the view to the union of the groups with `useBounds`; without valid bounds the view stays.
 */
export function showLayers(map: L.Map, baseLayer: L.Layer, groups: readonly MapFeatureGroup[]): void {
  const present: L.Layer[] = [];
  map.eachLayer((layer) => {
    present.push(layer);
  });
  for (const layer of present) map.removeLayer(layer);

  map.addLayer(baseLayer);
  let bounds: L.LatLngBounds | undefined;
  for (const { featureGroup, bringToBack, useBounds } of groups) {
    map.addLayer(featureGroup);
    if (bringToBack) featureGroup.bringToBack();
    // getBounds() gives a fresh object, so extending it leaves the group alone.
    if (useBounds) bounds = bounds ? bounds.extend(featureGroup.getBounds()) : featureGroup.getBounds();
  }
  // One fit after the last group: the view ends the same, without an animation per group.
  if (bounds?.isValid()) map.fitBounds(bounds);
}
