import type { JunctionEntry, NextStationEntry, NextStationsReply, RailwayStation, TrackedRideStation } from '../backend/railway-models';

/** A station that may be inserted into a ride: a ride station or an offered one. */
export type GapStation = RailwayStation & { readonly nextStations?: readonly NextStationEntry[] | null };

export interface TrackedRideGap {
  /** List index of the last valid station; the next pick goes after it. */
  readonly index: number;
  readonly previousStation?: GapStation;
  readonly lastValidStation: GapStation;
  /** Stays the same while the gap is repaired. */
  readonly nextValidStation: GapStation;
}

export type OfferedStation = RailwayStation & { readonly nextStations?: readonly NextStationEntry[] | null; readonly finishesTrackedRideGap: boolean };
export interface NextJunction {
  readonly junction: OfferedStation;
  readonly stationsBetween: readonly OfferedStation[];
  readonly finishesTrackedRideGap: boolean;
}
export interface OfferedStations {
  readonly nextStations: readonly OfferedStation[];
  readonly junctions: readonly NextJunction[];
}

/** The code of a following station; a display text carries none. */
export const entryCode = (entry: NextStationEntry): string | null | undefined => (typeof entry === 'string' ? undefined : entry.idCode);

/** The text a following station shows: a text as it is, a record as code and name. */
export const entryText = (entry: NextStationEntry): string => (typeof entry === 'string' ? entry : `${entry.idCode ?? ''} - ${entry.name ?? ''}`);

/**
 * Marks each station (but the last) that has a list of successors: a gap follows when the next
 * station's code is not among them. The rest keep what the backend sent.
 */
export function withGapFlags(stations: readonly TrackedRideStation[]): TrackedRideStation[] {
  return stations.map((station, i) => {
    const next = stations[i + 1];
    if (!next || !station.nextStations) return station;
    const codes = new Set(station.nextStations.map(entryCode));
    return { ...station, nextIsMissing: !codes.has(next.idCode) };
  });
}

/** Complete: at least two stations and no gap. */
export const isRideComplete = (stations: readonly TrackedRideStation[]) => stations.length >= 2 && stations.every((station) => !station.nextIsMissing);

/** The gap after list index `i`. */
export function gapAt(stations: readonly GapStation[], i: number): TrackedRideGap {
  return {
    index: i,
    ...(i > 0 ? { previousStation: stations[i - 1] } : {}),
    lastValidStation: stations[i],
    nextValidStation: stations[i + 1],
  };
}

/** The codes that end the gap: its next valid station and what may follow that one. */
export function finishingCodes(gap: TrackedRideGap | null | undefined): Set<string> {
  const codes = new Set<string>();
  if (!gap) return codes;
  const target = gap.nextValidStation;
  for (const code of [target.idCode, ...(target.nextStations ?? []).map(entryCode)]) if (code) codes.add(code);
  return codes;
}

/** The reply with each offer marked when it ends the gap; a junction also when a station before it does. */
export function markOffered(reply: NextStationsReply, codes: ReadonlySet<string>): OfferedStations {
  const mark = (station: RailwayStation): OfferedStation => ({ ...station, finishesTrackedRideGap: !!station.idCode && codes.has(station.idCode) });
  return {
    nextStations: reply.nextStations.map(mark),
    junctions: reply.junctions.map((entry: JunctionEntry) => {
      const stationsBetween = entry.stationsBetween.map(mark);
      const junction = mark(entry.junction);
      return { junction, stationsBetween, finishesTrackedRideGap: junction.finishesTrackedRideGap || stationsBetween.some((s) => s.finishesTrackedRideGap) };
    }),
  };
}

export const isJunction = (pick: GapStation | NextJunction): pick is NextJunction => 'stationsBetween' in pick;
