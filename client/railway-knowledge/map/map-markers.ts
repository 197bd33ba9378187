import * as L from 'leaflet';

import type { RailwayStation } from '../backend/railway-models';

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
  static icon(colour: MarkerColour): L.Icon {
    return L.icon({
      iconUrl: `assets/img/marker-icon-${colour}.png`,
      iconRetinaUrl: `assets/img/marker-icon-2x-${colour}.png`,
      shadowUrl: 'assets/img/marker-shadow.png',
      iconSize: [25, 41],
      iconAnchor: [12, 41],
      popupAnchor: [1, -34],
      shadowSize: [41, 41],
    });
  }
}

/** A marker that knows its station. */
export class StationMarker extends L.Marker {
  constructor(
    readonly station: RailwayStation,
    colour: MarkerColour,
    latLng: L.LatLngTuple,
  ) {
    super(latLng, { icon: MapMarkerHelper.icon(colour), title: `${station.idCode ?? ''} - ${station.name}` });
  }
}

/** A junction's marker with the stations before it. */
export class JunctionMarker extends StationMarker {
  constructor(
    station: RailwayStation,
    readonly stationsBetween: readonly RailwayStation[],
    colour: MarkerColour,
    latLng: L.LatLngTuple,
  ) {
    super(station, colour, latLng);
  }
}
