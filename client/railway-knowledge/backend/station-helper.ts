import type { RailwayStation, RailwaySystemLine } from './railway-models';

/** Display texts and copies of backend stations. */
export class StationHelper {
  static getDisplayName(station: RailwayStation): string {
    return `${station.idCode ?? ''} - ${station.name}`;
  }

  /** The first line with its network; a station without lines reads `fallback` only at the first position. */
  static getRailwayLineName(station: RailwayStation, fallback = '', index = 0): string {
    const line = station.railwaySystemLine?.[0];
    if (line) return `${line.name} (${station.railwaySystemName ?? ''})`;
    return index > 0 ? '' : fallback;
  }

  /** The station's own fields with only `line` as its line. */
  static copyStationWithRailwaySystemLine(station: RailwayStation, line: RailwaySystemLine): RailwayStation {
    return {
      id: station.id,
      name: station.name,
      idCode: station.idCode,
      latitude: station.latitude,
      longitude: station.longitude,
      type: station.type,
      fenceRadius: station.fenceRadius,
      outerRadius: station.outerRadius,
      railwaySystemName: station.railwaySystemName,
      railwayId: station.railwayId,
      trailKm: station.trailKm,
      railwaySystemLine: [line],
      isLink: station.isLink,
      enhancedName: station.enhancedName,
    };
  }

  /** One copy per line for a station on several lines, else the station itself. */
  static expandByLine(station: RailwayStation): RailwayStation[] {
    const lines = station.railwaySystemLine ?? [];
    return lines.length > 1 ? lines.map((line) => StationHelper.copyStationWithRailwaySystemLine(station, line)) : [station];
  }
}
