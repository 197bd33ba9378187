import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import type { TrackedRide, TrackedRideStation } from '../backend/railway-models';
import { type RailwayWorld, answerRailwayUser, okReply, provideRailwayWorld, provideRecordedToasts, refusedReply, settle } from '../testing/railway-test-bed';
import { RailwayUserStore } from '../user/railway-user.store';
import { type GapStation, type NextJunction, finishingCodes, gapAt, isRideComplete, markOffered, withGapFlags } from './tracked-ride-gaps';
import { TrackedRideStore } from './tracked-ride.store';

const ADD = 'trackedride/addStation';
const STATIONS = 'trackedride/getTrackedRideStations';
const NEXT = 'railwaysystem/getNextStations';

const st = (id: number, next?: string[]): TrackedRideStation => ({
  id,
  name: `S${id}`,
  idCode: `C${id}`,
  railwaySystemLine: [{ id: 500 + id, name: `L${id}` }],
  ...(next ? { nextStations: next.map((idCode) => ({ idCode, name: idCode })) } : {}),
});
const RIDE: TrackedRide = { id: 8, trainNumber: 'RE 1', createdAt: '2026-12-01', userId: 31 };
const junction = (id: number, between: number[]): NextJunction => ({ junction: { ...st(id), finishesTrackedRideGap: false }, stationsBetween: between.map((b) => ({ ...st(b), finishesTrackedRideGap: false })), finishesTrackedRideGap: false });

describe('gap detection', () => {
  it.each([
    { case: 'B lists A and D, not C; C keeps the backend value', stations: [st(1, ['C2']), st(2, ['C1', 'C4']), { ...st(3, ['C9']), nextIsMissing: true }], flags: [false, true, true] },
    { case: 'an empty list is always followed by a gap', stations: [st(1, []), st(2)], flags: [true, undefined] },
    { case: 'a station without the list keeps its value', stations: [{ ...st(1), nextIsMissing: false }, st(2, [])], flags: [false, undefined] },
    { case: 'a display text carries no code', stations: [{ ...st(1), nextStations: ['C2 - S2'] }, st(2)], flags: [true, undefined] },
  ])('$case', ({ stations, flags }) => {
    expect(withGapFlags(stations).map((s) => s.nextIsMissing)).toEqual(flags);
  });

  it('a ride is complete with two stations and no gap', () => {
    expect([isRideComplete(withGapFlags([st(1, ['C2']), st(2)])), isRideComplete([st(1)]), isRideComplete(withGapFlags([st(1, []), st(2)]))]).toEqual([true, false, false]);
  });

  it('the gap at index 0 has no previous station', () => {
    const stations = [st(1), st(2), st(3)];
    expect(gapAt(stations, 0)).toEqual({ index: 0, lastValidStation: stations[0], nextValidStation: stations[1] });
    expect(gapAt(stations, 1).previousStation).toBe(stations[0]);
  });

  it('marks what ends the gap: the next valid station, its successors, a junction over one of them', () => {
    const codes = finishingCodes(gapAt([st(1), st(24, ['C25', 'C26'])], 0));
    expect([...codes].sort()).toEqual(['C24', 'C25', 'C26']);
    const marked = markOffered(
      {
        nextStations: [st(24), st(3)],
        junctions: [
          { junction: st(40), stationsBetween: [st(3), st(25)] },
          { junction: st(26), stationsBetween: [] },
          { junction: st(41), stationsBetween: [st(3)] },
        ],
      },
      codes,
    );
    expect(marked.nextStations.map((s) => s.finishesTrackedRideGap)).toEqual([true, false]);
    expect(marked.junctions.map((j) => [j.finishesTrackedRideGap, j.stationsBetween.map((s) => s.finishesTrackedRideGap)])).toEqual([
      [true, [false, true]],
      [true, []],
      [false, [false]],
    ]);
    expect(finishingCodes(null).size).toBe(0);
  });
});

describe('the tracked-ride store', () => {
  let world: RailwayWorld;
  let toasts: { shown: [string, string][] };
  let rides: TrackedRide[];
  let rideStations: TrackedRideStation[];

  beforeEach(async () => {
    world = provideRailwayWorld();
    toasts = provideRecordedToasts();
    TestBed.configureTestingModule({ providers: [provideTextsAsKeys()] });
    answerRailwayUser(world.backend);
    rides = [RIDE, { id: 9, trainNumber: 'RB 2', createdAt: '2026-12-02', failed: true }];
    rideStations = [st(1, ['C2']), st(2, ['C3']), st(3, ['C4']), st(4, []), st(20, ['C21']), st(21)];
    world.backend.answer('trackedride/getTrackedRides', () => okReply(rides));
    world.backend.answer(STATIONS, () => okReply(rideStations));
    world.backend.answer(NEXT, okReply({ nextStations: [], junctions: [] }));
    TestBed.inject(RailwayUserStore);
    await settle();
  });
  afterEach(() => world.host.uninstall());

  const selected = async () => {
    const store = TestBed.inject(TrackedRideStore);
    await settle();
    store.setSelectedRideById(8);
    await settle();
    return store;
  };
  const positions = () => world.backend.of(ADD).map((r) => r.fields['pos']);

  it('loads the rides, shows the selected one only while loaded, and its stations with their gaps', async () => {
    const store = await selected();
    expect(store.trackedRides().map((r) => r.id)).toEqual([8, 9]);
    expect(store.selectedRide()?.id).toBe(8);
    expect(store.trackedRideStations().map((s) => s.nextIsMissing)).toEqual([false, false, false, true, false, undefined]);
    expect(world.backend.of(STATIONS).at(-1)?.fields).toEqual({ incompleteRide: '8' });

    let release!: () => void;
    world.backend.answer('trackedride/getTrackedRides', () => new Promise((resolve) => (release = () => resolve(okReply(rides)))));
    const reloading = store.reload();
    await settle(3);
    expect([store.loading(), store.selectedRide(), store.trackedRideStations()]).toEqual([true, null, []]);
    const before = world.backend.of(STATIONS).length;
    release();
    await reloading;
    await settle();
    expect(store.selectedRide()?.id).toBe(8);
    expect(world.backend.of(STATIONS).length).toBeGreaterThan(before);
  });

  it('a failed list load ends in an error state that a reload leaves', async () => {
    world.backend.answer('trackedride/getTrackedRides', { status: 500, body: 'down' });
    const store = TestBed.inject(TrackedRideStore);
    await settle();
    expect([store.loading(), store.error() !== null, store.trackedRides()]).toEqual([false, true, []]);
    world.backend.answer('trackedride/getTrackedRides', () => okReply(rides));
    await store.reload();
    expect([store.loaded(), store.trackedRides().length]).toEqual([true, 2]);
  });

  it('a failed station list shows an empty list', async () => {
    world.backend.answer(STATIONS, { status: 500, body: 'down' });
    const store = await selected();
    expect([store.selectedRide()?.id, store.trackedRideStations()]).toEqual([8, []]);
  });

  it.each([
    { case: 'a single pick left open', pick: st(30), replies: [false], positions: ['6'], lines: ['530'], gap: { index: 5, previous: 20, last: 30 }, closed: false, skipped: false },
    { case: 'a single pick that closes', pick: st(30), replies: [true], positions: ['6'], lines: ['530'], gap: null, closed: true, skipped: false },
    { case: 'a junction with two between', pick: junction(40, [31, 32]), replies: [false, false, false], positions: ['6', '7', '8'], lines: ['531', '532', '540'], gap: { index: 7, previous: 32, last: 40 }, closed: false, skipped: false },
    { case: 'the first station between closes', pick: junction(40, [31, 32]), replies: [true], positions: ['6'], lines: ['531'], gap: null, closed: true, skipped: true },
    { case: 'a junction without any between', pick: junction(40, []), replies: [false], positions: ['6'], lines: ['540'], gap: { index: 5, previous: 20, last: 40 }, closed: false, skipped: false },
  ])('inserts into the gap at index 4: $case', async ({ pick, replies, positions: sent, lines, gap, closed, skipped }) => {
    const answers = [...replies];
    world.backend.answer(ADD, () => okReply({ gapClosed: answers.shift() }));
    const store = await selected();
    store.setSelectedGap(gapAt(store.trackedRideStations(), 4));
    const loadsBefore = world.backend.of(STATIONS).length;

    await expect(store.addStationOrJunction(pick as GapStation | NextJunction, store.selectedRide()!)).resolves.toBe(closed);
    await settle();
    expect(positions()).toEqual(sent);
    expect(world.backend.of(ADD).map((r) => [r.fields['incompleteRide'], r.fields['lineId']])).toEqual(lines.map((line) => ['8', line]));
    const now = store.selectedGap();
    expect(now && { index: now.index, previous: now.previousStation?.id, last: now.lastValidStation.id }).toEqual(gap);
    if (gap) {
      expect(now?.nextValidStation.id).toBe(21);
      expect(store.selectedStation()?.id).toBe(gap.last);
      expect(world.backend.of(NEXT).at(-1)?.fields).toEqual({ currentStationId: String(gap.last), previousStationId: String(gap.previous) });
    } else {
      expect([store.selectedStation(), store.nextAvailableStations()]).toEqual([null, null]);
    }
    expect(world.backend.of(STATIONS).length).toBeGreaterThan(loadsBefore);
    expect(store.loaded()).toBe(true);
    expect(world.logger.texts('debug').includes('TrackedRideStore: Skipping junction because the gap is already closed.')).toBe(skipped);
  });

  it('without a selected gap nothing is sent', async () => {
    const store = await selected();
    await expect(store.addStationOrJunction(st(30), store.selectedRide()!)).resolves.toBe(false);
    expect(world.backend.of(ADD)).toEqual([]);
  });

  it('offers from a station at index 0 without a previous one, marked against the gap', async () => {
    world.backend.answer(NEXT, okReply({ nextStations: [st(2), st(7)], junctions: [] }));
    const store = await selected();
    store.setSelectedGap(gapAt(store.trackedRideStations(), 0));
    await store.getNextAvailableStations(1);
    expect(world.backend.of(NEXT).at(-1)?.fields).toEqual({ currentStationId: '1' });
    expect(store.nextAvailableStations()?.nextStations.map((s) => [s.id, s.finishesTrackedRideGap])).toEqual([[2, true], [7, false]]);
    expect(store.loaded()).toBe(true);
  });

  it('removes at the position after the index and reloads the stations', async () => {
    world.backend.answer('trackedride/removeStation', okReply('ok'));
    const store = await selected();
    const loadsBefore = world.backend.of(STATIONS).length;
    await store.removeStation(store.selectedRide()!, 2);
    expect(world.backend.of('trackedride/removeStation').map((r) => r.body)).toEqual(['incompleteRide=8&pos=3']);
    expect(world.backend.of(STATIONS).length).toBeGreaterThan(loadsBefore);
    expect([store.loaded(), store.nextAvailableStations()]).toEqual([true, null]);
  });

  it.each([
    { case: 'the next stations', run: (store: InstanceType<typeof TrackedRideStore>) => store.getNextAvailableStations(4, 3), path: NEXT },
    { case: 'a removal', run: (store: InstanceType<typeof TrackedRideStore>) => store.removeStation(store.selectedRide()!, 2), path: 'trackedride/removeStation' },
  ])('a failed request for $case ends loading, clears the repair, reloads the stations and says so', async ({ run, path }) => {
    world.backend.answer(path, refusedReply('kaputt'));
    const store = await selected();
    store.setSelectedGap(gapAt(store.trackedRideStations(), 3));
    store.setSelectedStation(st(4));
    const loadsBefore = world.backend.of(STATIONS).length;
    await run(store);
    await settle();
    expect([store.loaded(), store.selectedGap(), store.selectedStation(), store.nextAvailableStations()]).toEqual([true, null, null, null]);
    expect(store.selectedRide()?.id).toBe(8);
    expect(world.backend.of(STATIONS).length).toBeGreaterThan(loadsBefore);
    expect(toasts.shown).toEqual([['error', 'railwayKnowledge.trackedRideRequestFailed']]);
  });

  it('an insert failing halfway through a junction shows the backend stations without the gap', async () => {
    let calls = 0;
    world.backend.answer(ADD, () => (++calls === 2 ? { status: 500, body: 'down' } : okReply({ gapClosed: false })));
    const store = await selected();
    store.setSelectedGap(gapAt(store.trackedRideStations(), 4));
    const loadsBefore = world.backend.of(STATIONS).length;
    await expect(store.addStationOrJunction(junction(40, [31, 32]), store.selectedRide()!)).resolves.toBe(false);
    await settle();
    expect(positions()).toEqual(['6', '7']);
    expect([store.loaded(), store.selectedGap()]).toEqual([true, null]);
    expect(world.backend.of(STATIONS).length).toBeGreaterThan(loadsBefore);
    expect(world.logger.texts('error')).toContain('TrackedRideStore: Could not add station or junction.');
  });

  it.each([
    { op: 'saveTrackedRide', path: 'trackedride/finishTrackedRide' },
    { op: 'removeTrackedRide', path: 'trackedride/deleteTrackedRide' },
    { op: 'revertTrackedRide', path: 'trackedride/revertTrackedRide' },
  ] as const)('$op: only "ok" unselects and reloads', async ({ op, path }) => {
    const store = await selected();
    world.backend.answer(path, okReply('rideIncomplete'));
    await expect(store[op](8)).resolves.toBe(false);
    expect(store.selectedRide()?.id).toBe(8);
    const listLoads = world.backend.of('trackedride/getTrackedRides').length;

    world.backend.answer(path, okReply('ok'));
    await expect(store[op](8)).resolves.toBe(true);
    expect(world.backend.of(path).map((r) => r.body)).toEqual(['incompleteRide=8', 'incompleteRide=8']);
    expect(store.selectedRide()).toBeNull();
    expect(world.backend.of('trackedride/getTrackedRides').length).toBe(listLoads + 1);

    world.backend.answer(path, { status: 500, body: 'down' });
    await expect(store[op](8)).rejects.toThrow();
  });

  it('selecting a ride by id empties the chosen loco types', async () => {
    const store = await selected();
    store.changeSelectedLocoTypeIds([1, 2]);
    expect([...store.selectedLocoTypeIds()]).toEqual([1, 2]);
    store.setSelectedRideById(9);
    expect(store.selectedLocoTypeIds().size).toBe(0);
  });
});
