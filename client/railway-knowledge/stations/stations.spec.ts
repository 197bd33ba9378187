import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import type { CustomerStation, RailwayStation, UserStationKnowledge } from '../backend/railway-models';
import { KnowledgeViewStore } from '../stores/knowledge-view.store';
import {
  type RailwayWorld,
  answerRailwayUser,
  okReply,
  provideRailwayWorld,
  provideRecordedToasts,
  refusedReply,
  settle,
} from '../testing/railway-test-bed';
import { RailwayUserStore } from '../user/railway-user.store';
import { RailwayStationsStore, filterStartStations } from './railway-stations.store';
import { StationKnowledgeStore, stationKnowledgeRows } from './station-knowledge.store';

const station = (id: number, name: string, enhancedName = name): RailwayStation => ({ id, name, idCode: `C${id}`, enhancedName });

let world: RailwayWorld;
let toasts: { shown: [string, string][] };
beforeEach(async () => {
  world = provideRailwayWorld();
  toasts = provideRecordedToasts();
  TestBed.configureTestingModule({ providers: [provideTextsAsKeys()] });
  answerRailwayUser(world.backend);
  TestBed.inject(RailwayUserStore);
  await settle();
});
afterEach(() => world.host.uninstall());

describe('the start-station search', () => {
  const stations = [station(1, 'Abtsgmünd'), station(2, 'Haab', 'Haab (Nord)'), station(3, 'Kiel')];
  it.each([
    { word: 'a', selected: false, ids: [] },
    { word: 'ab', selected: false, ids: [1, 2] },
    { word: 'AB', selected: false, ids: [1, 2] },
    { word: 'nord', selected: false, ids: [2] },
    { word: 'ab', selected: true, ids: [] },
  ])('"$word" with a station selected $selected: $ids', ({ word, selected, ids }) => {
    expect(filterStartStations(stations, word, selected).map((s) => s.id)).toEqual(ids);
  });

  it('never offers a transfer point', async () => {
    world.backend.answer('railwaysystem/getAvailableStations', okReply({ stations: [station(1, 'StrUeb 12'), station(2, 'Strand')] }));
    const store = TestBed.inject(RailwayStationsStore);
    await settle();
    store.updateStartStationSearchWord('str');

    expect(store.filteredStartStations().map((s) => s.id)).toEqual([2]);
  });
});

describe('the route being built', () => {
  const next = (request: { fields: Record<string, string> }) =>
    okReply({ nextStations: [station(Number(request.fields['currentStationId']) + 100, 'Next')], junctions: [] });

  it.each([
    { selected: 1, previous: undefined },
    { selected: 2, previous: '1' },
    { selected: 3, previous: '2' },
  ])('with $selected selected the next stations come from station $previous', async ({ selected, previous }) => {
    world.backend.answer('railwaysystem/getNextStations', next);
    const store = TestBed.inject(RailwayStationsStore);
    for (let id = 1; id <= selected; id++) store.addStation(station(id, `S${id}`));
    await store.getNextAvailableStations(selected);

    expect(world.backend.of('railwaysystem/getNextStations')[0]!.fields['previousStationId']).toBe(previous);
    expect(store.nextAvailableStations().map((s) => s.id)).toEqual([selected + 100]);
    expect(store.nextAvailableStationData().nextStations).toEqual(store.nextAvailableStations());
    expect(store.selectedStation()?.id).toBe(selected);
  });

  it('removing at index 2 of five keeps two and asks what follows the second; at 0 it empties everything', async () => {
    world.backend.answer('railwaysystem/getNextStations', next);
    const store = TestBed.inject(RailwayStationsStore);
    for (let id = 1; id <= 5; id++) store.addStation(station(id, `S${id}`));

    await store.removeSelectedStations(2);
    expect(store.selectedStations().map((s) => s.id)).toEqual([1, 2]);
    expect(world.backend.of('railwaysystem/getNextStations').map((r) => r.body)).toEqual(['currentStationId=2&previousStationId=1']);
    expect(store.nextAvailableStations().map((s) => s.id)).toEqual([102]);

    await store.removeSelectedStations(0);
    expect([store.selectedStations(), store.nextAvailableStations(), store.nextAvailableJunctions(), store.stationSelected()]).toEqual([[], [], [], false]);
    expect(world.backend.of('railwaysystem/getNextStations')).toHaveLength(1);
  });

  it('a failed next-stations request reaches the caller and keeps the offered lists', async () => {
    world.backend.answer('railwaysystem/getNextStations', next);
    const store = TestBed.inject(RailwayStationsStore);
    store.addStation(station(1, 'S1'));
    await store.getNextAvailableStations(1);
    world.backend.answer('railwaysystem/getNextStations', { status: 500 });

    await expect(store.getNextAvailableStations(1)).rejects.toThrow('HTTP 500');
    expect(store.nextAvailableStations().map((s) => s.id)).toEqual([101]);
  });
});

describe('station knowledge', () => {
  const knowledge = (id: number, name: string, state: string): UserStationKnowledge => ({ station: station(id, name), state, knowledgeUntil: '2026-06-01', lastActivity: '2026-01-01' });
  const customer = (id: number, canBeUpdated: boolean): CustomerStation => ({ station: station(id, `C${id}`), canBeUpdated });

  it.each([
    { filter: false, ids: [1, 3, 4, 2] },
    { filter: true, ids: [3, 2] },
  ])('rows: updatable first, then by name; the filter on: $filter', ({ filter, ids }) => {
    const rows = stationKnowledgeRows(
      [knowledge(1, 'Bahnhof', 'valid'), knowledge(2, 'Zoo', 'endangered'), knowledge(3, 'Zell', 'endangered'), knowledge(4, 'Anger', 'expired')],
      [customer(1, true), customer(3, true), customer(4, false)],
      filter,
    );
    expect(rows.map((row) => row.station.id)).toEqual(ids);
    expect(rows.find((row) => row.station.id === 2)?.canBeUpdated).toBe(false);
  });

  function answerLists() {
    world.backend.answer('stationknowledge/getCustomerStations', okReply([customer(2, true), customer(1, true)]));
    world.backend.answer('stationknowledge/getUserStationKnowledge', okReply([knowledge(1, 'A', 'endangered')]));
  }

  it('sorts the customer stations by name and follows the page-level filter', async () => {
    answerLists();
    const store = TestBed.inject(StationKnowledgeStore);
    await settle();
    expect(store.customerStations().map((entry) => entry.station.id)).toEqual([1, 2]);
    TestBed.inject(KnowledgeViewStore).setFilterForSoonExpiringKnowledge(true);
    expect(store.userStationKnowledgeTableData().map((row) => row.station.id)).toEqual([1]);
    TestBed.inject(KnowledgeViewStore).setFilterForSoonExpiringKnowledge(false);
  });

  it.each([
    { name: 'ok', reply: okReply('ok'), result: true, toast: ['success', 'railwayKnowledge.updateStationKnowledgeSuccessMessage'], reloads: 2 },
    { name: 'another result', reply: okReply('nope'), result: false, toast: ['error', 'railwayKnowledge.updateStationKnowledgeErrorMessage'], reloads: 1 },
    { name: 'a refusal', reply: refusedReply('kaputt'), result: false, toast: ['error', 'railwayKnowledge.updateStationKnowledgeErrorMessage'], reloads: 1 },
    { name: 'sessionTimeout', reply: refusedReply('sessionTimeout'), result: false, toast: undefined, reloads: 1 },
  ])('an update answered $name', async ({ reply, result, toast, reloads }) => {
    answerLists();
    world.backend.answer('stationknowledge/addStationKnowledge', reply);
    const store = TestBed.inject(StationKnowledgeStore);
    await settle();

    await expect(store.updateUserStationKnowledge([7, 3], new Date(2026, 2, 1, 0, 30))).resolves.toBe(result);
    await settle();
    expect(world.backend.of('stationknowledge/addStationKnowledge').map((r) => r.body)).toEqual([
      'data=%7B%22stationIds%22:%5B7,3%5D%7D&lastDrivenAt=2026-03-01&userId=31',
    ]);
    expect(toasts.shown).toEqual(toast ? [toast] : []);
    expect(world.backend.of('stationknowledge/getUserStationKnowledge')).toHaveLength(reloads);
  });

  it.each([
    { name: 'ok', reply: okReply('ok'), result: true, toast: ['success', 'railwayKnowledge.deleteStationKnowledgeSuccessMessage'] },
    { name: 'sessionTimeout', reply: refusedReply('sessionTimeout'), result: false, toast: ['error', 'railwayKnowledge.deleteStationKnowledgeErrorMessage'] },
  ])('a delete answered $name', async ({ reply, result, toast }) => {
    answerLists();
    world.backend.answer('stationknowledge/deleteUserStationKnowledge', reply);
    const store = TestBed.inject(StationKnowledgeStore);
    await settle();

    await expect(store.deleteUserStationKnowledge([5])).resolves.toBe(result);
    expect(world.backend.of('stationknowledge/deleteUserStationKnowledge').map((r) => r.body)).toEqual(['data=%7B%22stationIds%22:%5B5%5D%7D&userId=31']);
    expect(toasts.shown).toEqual([toast]);
  });
});
