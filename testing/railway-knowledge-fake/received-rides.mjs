// The demo's knowledge service learns the rides that the sync fake of the same process received
// (`fake.data.rides`): each ride whose end station arrived becomes a tracked ride of its user, its
// start and end station matched by name in the knowledge network. The demo track's stations are
// added to that network as a line of their own, so that such a ride can be finished.
import { segmentKey } from './demo-knowledge.mjs';
import { isoDay } from './demo-tracked-rides.mjs';

const FIRST_RIDE_ID = 8001;

/** The sync fake's stations of the demo track; "AH" is Hamburg Hbf's code in this network. */
const HARBOUR_STATIONS = [
  { id: 20, idCode: 'AKM', name: 'Kaimauer', latitude: 53.5546, longitude: 9.9981 },
  { id: 21, idCode: 'AHK', name: 'Hafenkante', latitude: 53.5511, longitude: 9.9937 },
  { id: 22, idCode: 'AMW', name: 'Mühlenweg', latitude: 53.5571, longitude: 10.0125 },
  { id: 23, idCode: 'AWK', name: 'Wendekreis', latitude: 53.5631, longitude: 10.0312 },
];
const HARBOUR_LINE = { id: 505, name: 'Hafenring', railwaySystemId: 11, stations: [20, 21, 22, 23] };
const HARBOUR_CUSTOM_LINE = { id: 605, name: 'Hafenring', stations: [20, 21, 22, 23] };

/** The knowledge data set with the demo track's stations and their line (groups 101 and 201). */
export function withHarbourLine(knowledge) {
  const { network } = knowledge;
  const segments = new Map(knowledge.segments);
  const stations = HARBOUR_LINE.stations;
  for (let i = 1; i < stations.length; i++) {
    const key = segmentKey(stations[i - 1], stations[i]);
    if (!segments.has(key)) segments.set(key, { segmentId: 1000 + segments.size, key });
  }
  return {
    ...knowledge,
    segments,
    network: {
      ...network,
      stations: [...network.stations, ...HARBOUR_STATIONS.map((station) => ({ ...station }))],
      systemLines: [...network.systemLines, HARBOUR_LINE],
      customLines: [...network.customLines, HARBOUR_CUSTOM_LINE],
      groupLines: { ...network.groupLines, 101: [...network.groupLines[101], 605], 201: [...network.groupLines[201], 505] },
    },
  };
}

/**
 * Adds the sync fake's finished rides not yet taken to the users' tracked rides; a ride none of
 * whose stations the network knows is left out.
 * @param {import('../sync-fake/sync-fake.mjs').SyncFake} fake
 * @param {() => any} data  the knowledge backend's data
 */
export function receivedRidesTaker(fake, data) {
  const taken = new Set();
  return () => {
    const byName = new Map(data().network.stations.map((station) => [station.name, station.id]));
    for (const ride of Object.values(fake.data.rides ?? {})) {
      if (taken.has(ride.rideUid) || !ride.start || !ride.end) continue;
      taken.add(ride.rideUid);
      const stations = [ride.start, ride.end].map((station) => byName.get(station.name)).filter((id) => id !== undefined);
      if (!stations.length) continue;
      const unique = stations.filter((id, i) => stations.indexOf(id) === i);
      (data().trackedRides[ride.userId] ??= []).push({
        id: FIRST_RIDE_ID + taken.size - 1,
        trainNumber: ride.trainNumber,
        createdAt: isoDay(new Date()),
        failed: false,
        withoutEnd: false,
        recorded: unique,
        stations: [...unique],
        calculated: [],
      });
    }
  };
}
