import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { RailwayUserStore } from '../user/railway-user.store';
import { type RailwayWorld, okReply, provideRailwayWorld, settle } from '../testing/railway-test-bed';
import type { LineGroup, LineInformation, RailwayStation } from './railway-models';
import { RouteKnowledgeService } from './route-knowledge.service';
import { StationHelper } from './station-helper';

let world: RailwayWorld;
let service: RouteKnowledgeService;

beforeEach(async () => {
  world = provideRailwayWorld();
  world.backend.answer('railwayknowledge/getUserInformation', okReply({ id: 31, fullName: 'Dana Demo' }));
  TestBed.inject(RailwayUserStore);
  service = TestBed.inject(RouteKnowledgeService);
  await settle();
});
afterEach(() => world.host.uninstall());

const group = (customLine: boolean): LineGroup => ({ id: 4, name: 'G', customLine });
const line = (customLine: boolean): LineInformation => ({ lineId: 1, customLine, routeknowledgeLineId: 55, railwaySystemLineId: 66 });
const station = (id: number, lines: number[]): RailwayStation => ({
  id,
  name: `S${id}`,
  idCode: `C${id}`,
  railwaySystemName: 'Nord',
  railwaySystemLine: lines.map((l) => ({ id: l, name: `L${l}` })),
  extra: 'kept',
});

describe('RouteKnowledgeService requests', () => {
  const jan31 = new Date(2025, 0, 31, 23, 59);
  it.each([
    { call: (s: RouteKnowledgeService) => s.getAvailableRailwaySystems(), path: 'railwaysystem/getAvailableRailwaySystems', body: '', result: [] },
    { call: (s: RouteKnowledgeService) => s.getLineGroups(), path: 'routeknowledgelinegroup/getLineGroups', body: '', result: [] },
    { call: (s: RouteKnowledgeService) => s.getLineInformationForGroup(group(true)), path: 'routeknowledge/getRouteKnowledgeLineInformationForGroup', body: 'groupId=4', result: [] },
    { call: (s: RouteKnowledgeService) => s.getLineInformationForGroup(group(false)), path: 'routeknowledge/getRailwaySystemLineInformationForGroup', body: 'groupId=4', result: [] },
    { call: (s: RouteKnowledgeService) => s.getUserSegmentKnowledgeForLineInformation(line(true)), path: 'routeknowledge/getUserSegmentKnowledgeForRouteKnowledgeLine', body: 'line=55&userId=31', result: [] },
    { call: (s: RouteKnowledgeService) => s.getUserSegmentKnowledgeForLineInformation(line(false)), path: 'routeknowledge/getUserSegmentKnowledgeForRailwaySystemLine', body: 'line=66&userId=31', result: [] },
    { call: (s: RouteKnowledgeService) => s.updateUserSegmentKnowledge([12, 15, 20], jan31), path: 'syncrideknowledge/updateRouteKnowledge', body: 'segmentIds=12,15,20&lastDrivenDate=2025-01-31&user=31', result: 'ok' },
    { call: (s: RouteKnowledgeService) => s.deleteUserSegmentKnowledge([7, 3, 9]), path: 'syncrideknowledge/deleteRouteKnowledge', body: 'segmentIds=7,3,9&user=31', result: 'ok' },
    { call: (s: RouteKnowledgeService) => s.getRouteKnowledgeMapData(), path: 'routeknowledge/getRouteKnowledgeMapData', body: '', result: [] },
    { call: (s: RouteKnowledgeService) => s.getAvailableStations(), path: 'railwaysystem/getAvailableStations', body: '', result: { stations: [] } },
    { call: (s: RouteKnowledgeService) => s.getNextAvailableStations(3, 0), path: 'railwaysystem/getNextStations', body: 'currentStationId=3', result: { nextStations: [], junctions: [] } },
    { call: (s: RouteKnowledgeService) => s.getNextAvailableStations(3, 2), path: 'railwaysystem/getNextStations', body: 'currentStationId=3&previousStationId=2', result: { nextStations: [], junctions: [] } },
    { call: (s: RouteKnowledgeService) => s.getCustomerStations(), path: 'stationknowledge/getCustomerStations', body: '', result: [] },
    { call: (s: RouteKnowledgeService) => s.getUserStationKnowledge(), path: 'stationknowledge/getUserStationKnowledge', body: '', result: [] },
    { call: (s: RouteKnowledgeService) => s.getLocoTypes(), path: 'locotypeknowledge/getLocoTypes', body: '', result: [] },
    { call: (s: RouteKnowledgeService) => s.getUserLocoTypeKnowledge(), path: 'locotypeknowledge/getUserLocoTypeKnowledge', body: '', result: [] },
    { call: (s: RouteKnowledgeService) => s.getTrackedRides(), path: 'trackedride/getTrackedRides', body: '', result: [] },
    { call: (s: RouteKnowledgeService) => s.getTrackedRideStations(8), path: 'trackedride/getTrackedRideStations', body: 'incompleteRide=8', result: [] },
    { call: (s: RouteKnowledgeService) => s.addStationToTrackedRide(8, 100, 5, 2), path: 'trackedride/addStation', body: 'incompleteRide=8&stationId=100&lineId=5&pos=2', result: { gapClosed: true } },
    { call: (s: RouteKnowledgeService) => s.removeStationFromTrackedRide(8, 2), path: 'trackedride/removeStation', body: 'incompleteRide=8&pos=2', result: 'ok' },
    { call: (s: RouteKnowledgeService) => s.finishTrackedRide(8), path: 'trackedride/finishTrackedRide', body: 'incompleteRide=8', result: 'ok' },
    { call: (s: RouteKnowledgeService) => s.deleteTrackedRide(8), path: 'trackedride/deleteTrackedRide', body: 'incompleteRide=8', result: 'ok' },
    { call: (s: RouteKnowledgeService) => s.revertTrackedRide(8), path: 'trackedride/revertTrackedRide', body: 'incompleteRide=8', result: 'ok' },
    {
      call: (s: RouteKnowledgeService) => s.addRidesFromRailwayKnowledgeManager(jan31, ['A-B', 'B-C']),
      path: 'syncrideknowledge/addRidesFromRailwayKnowledgeManager',
      body: 'rides=%7B%22createdOn%22:%222025-01-31%22,%22trainNumber%22:%2200000%22,%22idCodes%22:%5B%22A-B%22,%22B-C%22%5D%7D',
      result: 'ok',
    },
  ])('$path $body', async ({ call, path, body, result }) => {
    world.backend.answer(path, okReply(result));

    await expect(call(service)).resolves.toEqual(Array.isArray(result) || typeof result === 'string' ? result : expect.anything());
    expect(world.backend.of(path).map((request) => request.body)).toEqual([body]);
  });

  it('sends user id 0 before the user information has arrived', async () => {
    world.backend.answer('railwayknowledge/getUserInformation', { status: 500 });
    TestBed.inject(RailwayUserStore);
    world.currentUser.set({ id: 8, syncDevice: { serverUrl: 'sync.tamor-sync.test', syncSecret: 's-8' } });
    await settle();
    world.backend.answer('syncrideknowledge/deleteRouteKnowledge', okReply('ok'));

    await service.deleteUserSegmentKnowledge([1]);
    expect(world.backend.of('syncrideknowledge/deleteRouteKnowledge')[0]!.body).toBe('segmentIds=1&user=0');
  });

  it.each([
    { name: 'a list that is a record', path: 'routeknowledgelinegroup/getLineGroups', result: { groups: [] } },
    { name: 'a group without id', path: 'routeknowledgelinegroup/getLineGroups', result: [{ name: 'x', customLine: true }] },
    { name: 'stations without their list', path: 'railwaysystem/getAvailableStations', result: [] },
  ])('fails on $name', async ({ path, result }) => {
    world.backend.answer(path, okReply(result));
    const call = path.endsWith('getLineGroups') ? service.getLineGroups() : service.getAvailableStations();

    await expect(call).rejects.toThrow('Unexpected reply from the railway-knowledge server.');
  });
});

describe('next stations', () => {
  it('gives a station per line and a junction entry per line that share their stations between', async () => {
    const between = [station(20, [1])];
    world.backend.answer(
      'railwaysystem/getNextStations',
      okReply({ nextStations: [station(1, [1, 2, 3]), station(2, [1]), station(3, [])], junctions: [{ junction: station(9, [4, 5]), stationsBetween: between }] }),
    );

    const reply = await service.getNextAvailableStations(5);

    expect(reply.nextStations.map((s) => [s.id, s.railwaySystemLine?.map((l) => l.id)])).toEqual([[1, [1]], [1, [2]], [1, [3]], [2, [1]], [3, []]]);
    expect(reply.nextStations[0]).not.toHaveProperty('extra');
    expect(reply.nextStations[3]).toHaveProperty('extra', 'kept');
    expect(reply.junctions.map((j) => [j.junction.railwaySystemLine?.[0]?.id, j.stationsBetween])).toEqual([[4, between], [5, between]]);
    expect(reply.junctions[0]!.stationsBetween).toBe(reply.junctions[1]!.stationsBetween);
  });

  it.each([
    { index: 0, lines: [1], text: 'L1 (Nord)' },
    { index: 0, lines: [], text: 'Start station' },
    { index: 2, lines: [], text: '' },
  ])('line name at position $index with lines $lines: "$text"', ({ index, lines, text }) => {
    expect(StationHelper.getRailwayLineName(station(1, lines), 'Start station', index)).toBe(text);
    expect(StationHelper.getDisplayName(station(1, lines))).toBe('C1 - S1');
  });
});
