import * as L from 'leaflet';
import 'leaflet.markercluster';

/**
 * A cluster group for the markers of one station. The plugin extends the global Leaflet object,
 * which the bundler's view of the module does not see.
 */
export function markerClusterGroup(): L.MarkerClusterGroup {
  const leaflet = (globalThis as { L?: typeof L }).L ?? L;
  return leaflet.markerClusterGroup();
}
