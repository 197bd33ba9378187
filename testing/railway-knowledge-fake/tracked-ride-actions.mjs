// Tracked rides at the fake backend: the rides, their stations with what may follow each in the
// demo network, the inserts and removals of the gap repair, and finishing, deleting and resetting
// a ride. A finished ride's segments, and those of a route added by hand, become route knowledge.
import { ok, refused } from '../sync-fake/sync-fake.mjs';
import { segmentKey } from './demo-knowledge.mjs';

/**
 * @param {() => import("./railway-knowledge-fake.mjs").RailwayKnowledgeFake} backend
 * @param {Function} knowledgeAction
 * @param {{ data: () => any, stationRecord: (id: number) => any, neighbours: (id: number) => Set<number>, knowledgeFrom: (day: Date) => any, dayOf: (text: string) => Date | null }} helpers
 */
export function installTrackedRideActions(backend, knowledgeAction, { data, stationRecord, neighbours, knowledgeFrom, dayOf }) {
  const ridesOf = (userId) => {
    backend().takeReceivedRides();
    return (data().trackedRides[userId] ??= []);
  };
  const rideOf = (request, userId) => ridesOf(userId).find((r) => r.id === Number(request.form.incompleteRide));
  const network = () => data().network;
  const codeRecord = (id) => {
    const s = network().stations.find((station) => station.id === id);
    return { idCode: s.idCode, name: s.name };
  };
  const rideRecord = (ride, userId) => ({
    id: ride.id,
    trainNumber: ride.trainNumber,
    createdAt: ride.createdAt,
    userId,
    failed: ride.failed,
    startStation: stationRecord(ride.stations[0]),
    ...(ride.withoutEnd ? {} : { endStation: stationRecord(ride.stations.at(-1)) }),
  });
  const rideStation = (ride, id) => ({
    ...stationRecord(id),
    isCalculated: ride.calculated.includes(id),
    nextStations: [...neighbours(id)].map(codeRecord),
  });
  /** Each known segment between neighbours becomes the user's knowledge, dated so. */
  const learn = (userId, stationIds, day) => {
    const known = (data().segmentKnowledge[userId] ??= {});
    for (let i = 1; i < stationIds.length; i++) {
      const segment = data().segments.get(segmentKey(stationIds[i - 1], stationIds[i]));
      if (segment) known[segment.segmentId] = knowledgeFrom(day);
    }
  };

  const read = { area: 'railwayKnowledge', level: 'read' };
  const write = (fields = []) => ({ area: 'railwayKnowledge', level: 'write', fields: ['incompleteRide', ...fields] });
  const withRide = (handler) => (request, { userId }) => {
    const ride = rideOf(request, userId);
    return ride ? handler(ride, request, userId) : refused(`Unknown ride: ${request.form.incompleteRide}`);
  };

  knowledgeAction('trackedride/getTrackedRides', read, (_request, { userId }) => ok(ridesOf(userId).map((r) => rideRecord(r, userId))));
  knowledgeAction('trackedride/getTrackedRideStations', { ...read, fields: ['incompleteRide'] }, withRide((ride) => ok(ride.stations.map((id) => rideStation(ride, id)))));

  knowledgeAction('trackedride/addStation', write(['stationId', 'pos']), withRide((ride, request) => {
    const id = Number(request.form.stationId);
    const pos = Number(request.form.pos);
    if (!stationRecord(id)) return refused(`Unknown station: ${request.form.stationId}`);
    if (!(pos >= 1 && pos <= ride.stations.length + 1)) return refused(`Invalid position: ${request.form.pos}`);
    ride.stations.splice(pos - 1, 0, id);
    const after = ride.stations[pos];
    return ok({ gapClosed: after !== undefined && neighbours(id).has(after) });
  }));
  knowledgeAction('trackedride/removeStation', write(['pos']), withRide((ride, request) => {
    const pos = Number(request.form.pos);
    if (!(pos >= 1 && pos <= ride.stations.length)) return refused(`Invalid position: ${request.form.pos}`);
    ride.stations.splice(pos - 1, 1);
    return ok('ok');
  }));

  knowledgeAction('trackedride/finishTrackedRide', write(), withRide((ride, _request, userId) => {
    const complete = ride.stations.length >= 2 && ride.stations.every((id, i) => i === 0 || neighbours(ride.stations[i - 1]).has(id));
    if (!complete) return ok('rideIncomplete');
    learn(userId, ride.stations, dayOf(ride.createdAt) ?? new Date());
    ridesOf(userId).splice(ridesOf(userId).indexOf(ride), 1);
    return ok('ok');
  }));
  knowledgeAction('trackedride/deleteTrackedRide', { ...write(), level: 'create' }, withRide((ride, _request, userId) => {
    ridesOf(userId).splice(ridesOf(userId).indexOf(ride), 1);
    return ok('ok');
  }));
  knowledgeAction('trackedride/revertTrackedRide', write(), withRide((ride) => {
    ride.stations = [...ride.recorded];
    return ok('ok');
  }));

  /** A route composed by hand: consecutive codes whose stations are known become knowledge. */
  knowledgeAction('syncrideknowledge/addRidesFromRailwayKnowledgeManager', { area: 'railwayKnowledge', level: 'write', fields: ['rides'] }, (request, { userId }) => {
    let rides;
    try {
      rides = JSON.parse(request.form.rides);
    } catch {
      return refused('Invalid rides');
    }
    const day = dayOf(rides?.createdOn);
    if (!day || !Array.isArray(rides.idCodes)) return refused('Invalid rides');
    const known = (id) => typeof id === 'number' && stationRecord(id) !== undefined;
    if (!rides.idCodes.every((segment) => known(segment?.fromStationId) && known(segment?.toStationId))) return refused('Unknown station in rides');
    for (const segment of rides.idCodes) learn(userId, [segment.fromStationId, segment.toStationId], day);
    backend().addedRoutes.push({ userId, rides });
    return ok('ok');
  });
}
