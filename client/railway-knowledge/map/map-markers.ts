import * as L from 'leaflet';

import type { RailwayStation } from '../backend/railway-models';

/** A junction that may follow, with the stations on the way to it. */
export interface NextJunctionEntry {
  readonly junction: RailwayStation;
  readonly stationsBetween: readonly RailwayStation[];
}

export type MarkerColour = 'red' | 'blue' | 'violet' | 'gold' | 'green' | 'grey';

/** A station with finite coordinates, where it can be drawn. */
export function stationLatLng(station: RailwayStation): L.LatLngTuple | null {
  const { latitude, longitude } = station;
  return typeof latitude === 'number' && typeof longitude === 'number' && Number.isFinite(latitude) && Number.isFinite(longitude)
    ? [latitude, longitude]
    : null;
}

/** The coloured marker images shipped with the client. */
export class MapMarkerHelper {
  static iconUrl(colour: MarkerColour): string {
    return `/assets/img/marker-icon-${colour}.png`;
  }

  static markerOptions(iconUrl: string): L.MarkerOptions {
    return { icon: L.icon({ iconUrl, iconSize: [25, 41], iconAnchor: [13, 41], shadowUrl: '/assets/img/marker-shadow.png' }) };
  }

  /** Where a station's marker stands; none without finite coordinates. */
  static position(station: RailwayStation): L.LatLngTuple | null {
    return stationLatLng(station);
  }
}

/** A marker that knows its station; its tooltip names it, with an optional suffix. */
export class StationMarker extends L.Marker {
  constructor(
    readonly station: RailwayStation,
    latLng: L.LatLngTuple,
    options: L.MarkerOptions,
    suffix?: string,
  ) {
    super(latLng, options);
    this.bindTooltip(`${station.idCode ?? ''} - ${station.name}${suffix ? ` ${suffix}` : ''}`);
  }
}

/** A junction's marker with the stations before it. */
export class JunctionMarker extends StationMarker {
  readonly stationsBetween: readonly RailwayStation[];

  constructor(entry: NextJunctionEntry, latLng: L.LatLngTuple, options: L.MarkerOptions) {
    super(entry.junction, latLng, options);
    this.stationsBetween = entry.stationsBetween;
  }
}
