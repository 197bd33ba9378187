import { Injectable } from '@angular/core';

import type { RailwayStation } from '../backend/railway-models';
import { JunctionMarker, MapMarkerHelper, type NextJunctionEntry, StationMarker } from './map-markers';

/** Markers of the knowledge maps; a station without finite coordinates gets none. */
@Injectable({ providedIn: 'root' })
export class LeafletService {
  createStationMarker(station: RailwayStation, iconUrl: string, suffix?: string): StationMarker | null {
    const at = MapMarkerHelper.position(station);
    return at ? new StationMarker(station, at, MapMarkerHelper.markerOptions(iconUrl), suffix) : null;
  }

  createJunctionMarker(entry: NextJunctionEntry, iconUrl: string): JunctionMarker | null {
    const at = MapMarkerHelper.position(entry.junction);
    return at ? new JunctionMarker(entry, at, MapMarkerHelper.markerOptions(iconUrl)) : null;
  }
}
