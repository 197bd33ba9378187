import type { GeoStation } from '../drive/drive.store';
import type { Location } from './location';
import type { RideStation } from './ride';
import { haversineMeters } from './ride-filter';

/** A station counts as nearby below this distance, in metres. */
export const NEARBY_STATION_METRES = 1_000;

/** A station with what the selection shows beside it: the distance in metres, when known. */
export type StationChoice = GeoStation & { readonly distance?: number };

/** A station of the manual search, with its lower-case "code name" it is sorted by. */
export type EnhancedStation = GeoStation & {
  readonly enhancedName: string;
  /** Code and name in lower case, so a keystroke lowers nothing. */
  readonly codeLower: string;
  readonly nameLower: string;
};

export interface StationSearchRow {
  readonly station: StationChoice;
  /** Found by its name, after every station found by its code. */
  readonly byName: boolean;
}

/** Every station with its sort name, in locale-aware order; built once per station list. */
export function enhanceStations(stations: readonly GeoStation[]): EnhancedStation[] {
  const collator = new Intl.Collator();
  return stations
    .map((station) => ({
      ...station,
      enhancedName: `${station.idCode} ${station.name}`.toLowerCase(),
      codeLower: station.idCode.toLowerCase(),
      nameLower: station.name.toLowerCase(),
    }))
    .sort((a, b) => collator.compare(a.enhancedName, b.enhancedName));
}

/** The stations below 1 km of the position, nearest first, each with its distance; none without a position. */
export function nearbyStations(stations: readonly GeoStation[], location: Location | null | undefined): (GeoStation & { distance: number })[] {
  if (!location) return [];
  const nearby: (GeoStation & { distance: number })[] = [];
  for (const station of stations) {
    const distance = haversineMeters(location.latitude, location.longitude, station.lat, station.lon);
    if (distance < NEARBY_STATION_METRES) nearby.push({ ...station, distance });
  }
  return nearby.sort((a, b) => a.distance - b.distance);
}

/**
 * The manual search: from two characters the stations whose code starts with the word, from
 * three also those whose name holds it (each station once), in the list's order.
 */
export function searchStations(stations: readonly EnhancedStation[], typed: string | null | undefined): StationSearchRow[] {
  const word = (typed ?? '').trim().toLowerCase();
  if (word.length < 2) return [];
  const rows: StationSearchRow[] = [];
  const found = new Set<number>();
  for (const station of stations) {
    if (!station.codeLower.startsWith(word)) continue;
    rows.push({ station, byName: false });
    found.add(station.uopId);
  }
  if (word.length < 3) return rows;
  for (const station of stations) {
    if (!found.has(station.uopId) && station.nameLower.includes(word)) rows.push({ station, byName: true });
  }
  return rows;
}

/** The station as a ride keeps it, chosen now. */
export function rideStationOf(station: GeoStation, time = Date.now()): RideStation {
  return { identifier: station.idCode, name: station.name, lat: station.lat, lon: station.lon, time };
}
