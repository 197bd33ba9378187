import { TestBed } from '@angular/core/testing';
import { Router } from '@angular/router';
import { AlertController } from '../../core/ionic/ionic';
import type * as L from 'leaflet';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import type { TrackedRide, TrackedRideStation } from '../backend/railway-models';
import { JunctionMarker, StationMarker } from '../map/map-markers';
import { KnowledgeDialogsService } from '../shared/knowledge-dialogs.service';
import { type RailwayWorld, answerRailwayUser, okReply, provideRailwayWorld, provideRecordedToasts, settle } from '../testing/railway-test-bed';
import { RailwayUserStore } from '../user/railway-user.store';
import { rideIdOf } from './selected-ride.page';
import { TrackedRideActionsService } from './tracked-ride-actions.service';
import { gapAt } from './tracked-ride-gaps';
import { TrackedRideMapService, offeredMarkers, rideLines } from './tracked-ride-map.service';
import { TrackedRideStore } from './tracked-ride.store';

const st = (id: number, extra: Partial<TrackedRideStation> = {}): TrackedRideStation => ({
  id,
  name: `S${id}`,
  idCode: `C${id}`,
  latitude: 54 + id / 100,
  longitude: 10,
  railwaySystemName: 'Nordnetz',
  railwaySystemLine: [{ id: 500, name: 'L' }],
  ...extra,
});
const RIDE: TrackedRide = { id: 8, trainNumber: 'RE 1', createdAt: '2026-12-01', userId: 31 };

describe('the route id', () => {
  it.each([
    ['12', 12],
    ['abc', null],
    ['12a', null],
    [null, null],
  ])('%s gives %s', (parameter, id) => expect(rideIdOf(parameter)).toBe(id));
});

describe('the ride map', () => {
  it('colours each line by its earlier station and leaves out stations without coordinates', () => {
    const lines = rideLines([st(1, { nextIsMissing: true }), st(2, { isCalculated: true }), st(3), st(4, { latitude: Number.NaN }), st(5)]);
    expect(lines.map((line) => [line.options.color, line.options.dashArray ?? null])).toEqual([
      ['#8F00FF', '20 20'],
      ['#FFD700', null],
    ]);
    expect(lines[0].getTooltip()?.getContent()).toBe('Von C1 - S1 nach C2 - S2');
  });

  it('one marker per offered line copy, gold when it finishes the gap', () => {
    const copy = (line: number, finishes: boolean) => ({ ...st(7, { railwaySystemLine: [{ id: line, name: `L${line}` }] }), finishesTrackedRideGap: finishes });
    const picked: unknown[] = [];
    const groups = offeredMarkers(
      {
        nextStations: [copy(501, false), copy(502, true), { ...st(9, { latitude: null }), finishesTrackedRideGap: false }],
        junctions: [{ junction: { ...st(3), finishesTrackedRideGap: false }, stationsBetween: [], finishesTrackedRideGap: false }, { junction: { ...st(4), finishesTrackedRideGap: true }, stationsBetween: [], finishesTrackedRideGap: true }],
      },
      (pick) => picked.push(pick),
    );
    const markers = groups.map((group) => group.getLayers() as StationMarker[]);
    expect(markers.map((m) => m.length)).toEqual([1, 1, 1, 1]);
    expect(groups.every((group) => typeof (group as L.MarkerClusterGroup).refreshClusters === 'function')).toBe(true);
    expect(markers.map(([m]) => [(m.options.icon as L.Icon).options.iconUrl, m instanceof JunctionMarker])).toEqual([
      ['/assets/img/marker-icon-blue.png', false],
      ['/assets/img/marker-icon-gold.png', false],
      ['/assets/img/marker-icon-violet.png', true],
      ['/assets/img/marker-icon-gold.png', true],
    ]);
    markers[3][0].fire('click');
    expect(picked).toEqual([expect.objectContaining({ stationsBetween: [] })]);
  });
});

describe('the ride page flows', () => {
  let world: RailwayWorld;
  let toasts: { shown: [string, string][] };
  let alertAnswer: { role: string; data?: { values?: unknown } };
  let alertsShown: { inputs?: { value: number; label: string }[] }[];
  let navigations: string[];
  let confirmAnswer: boolean;

  beforeEach(async () => {
    world = provideRailwayWorld();
    toasts = provideRecordedToasts();
    alertsShown = [];
    navigations = [];
    confirmAnswer = true;
    alertAnswer = { role: 'confirm', data: { values: [3] } };
    TestBed.configureTestingModule({
      providers: [
        provideTextsAsKeys(),
        {
          provide: AlertController,
          useValue: {
            create: async (options: (typeof alertsShown)[number]) => {
              alertsShown.push(options);
              return { present: async () => {}, onDidDismiss: async () => alertAnswer };
            },
          },
        },
        { provide: KnowledgeDialogsService, useValue: { confirm: async () => confirmAnswer } },
        { provide: Router, useValue: { navigateByUrl: async (url: string) => navigations.push(url) } },
      ],
    });
    answerRailwayUser(world.backend, 31, { railwayKnowledge: 'create', stationKnowledge: 'write', locoTypeKnowledge: 'write' });
    world.backend.answer('trackedride/getTrackedRides', okReply([RIDE]));
    world.backend.answer('trackedride/getTrackedRideStations', okReply([st(1, { nextStations: [{ idCode: 'C3' }] }), st(3, { nextStations: [{ idCode: 'C5' }] }), st(5)]));
    world.backend.answer('stationknowledge/getCustomerStations', okReply([{ station: st(5) }, { station: st(3) }, { station: st(99) }]));
    world.backend.answer('stationknowledge/getUserStationKnowledge', okReply([]));
    world.backend.answer('locotypeknowledge/getLocoTypes', okReply([]));
    world.backend.answer('locotypeknowledge/getUserLocoTypeKnowledge', okReply([]));
    world.backend.answer('trackedride/finishTrackedRide', okReply('ok'));
    world.backend.answer('locotypeknowledge/addUserLocoTypeKnowledge', okReply('ok'));
    world.backend.answer('stationknowledge/addStationKnowledge', okReply('ok'));
    TestBed.inject(RailwayUserStore);
    await settle();
  });
  afterEach(() => world.host.uninstall());

  const ready = async () => {
    const store = TestBed.inject(TrackedRideStore);
    const actions = TestBed.inject(TrackedRideActionsService);
    await settle();
    store.setSelectedRideById(8);
    store.changeSelectedLocoTypeIds([2, 1]);
    await settle();
    return { store, actions };
  };
  const sent = () =>
    world.backend
      .of()
      .map((r) => r.path)
      .filter((path) => /finish|addUser|addStation/.test(path));

  it('finishes, adds both loco types with the ride date and user, then the ticked station, and goes to the list', async () => {
    const { actions } = await ready();
    await expect(actions.save(RIDE)).resolves.toBe(true);
    expect(sent()).toEqual(['trackedride/finishTrackedRide', 'locotypeknowledge/addUserLocoTypeKnowledge', 'locotypeknowledge/addUserLocoTypeKnowledge', 'stationknowledge/addStationKnowledge']);
    expect(world.backend.of('locotypeknowledge/addUserLocoTypeKnowledge').map((r) => r.body)).toEqual(['locoType=2&validity=2026-12-01&userId=31', 'locoType=1&validity=2026-12-01&userId=31']);
    expect(alertsShown[0].inputs?.map((input) => [input.value, input.label])).toEqual([
      [3, 'Nordnetz C3 S3'],
      [5, 'Nordnetz C5 S5'],
    ]);
    expect(world.backend.of('stationknowledge/addStationKnowledge')[0].fields).toMatchObject({ data: '{"stationIds":[3]}', lastDrivenAt: '2026-12-01' });
    expect(toasts.shown).toEqual([['success', 'railwayKnowledge.saveTrackedRideSuccessMessage']]);
    expect(navigations).toEqual(['/railway-knowledge/tracked-rides']);
  });

  it.each([
    { case: 'no box ticked', answer: { role: 'confirm', data: { values: [] } } },
    { case: 'cancelled', answer: { role: 'cancel' } },
  ])('a station alert $case sends nothing and still ends on the list', async ({ answer }) => {
    alertAnswer = answer;
    const { actions } = await ready();
    await actions.save(RIDE);
    expect(world.backend.of('stationknowledge/addStationKnowledge')).toEqual([]);
    expect(navigations).toEqual(['/railway-knowledge/tracked-rides']);
  });

  it('a ride without customer stations asks nothing', async () => {
    world.backend.answer('stationknowledge/getCustomerStations', okReply([{ station: st(99) }]));
    const { actions } = await ready();
    await actions.save(RIDE);
    expect(alertsShown).toEqual([]);
    expect(toasts.shown).toEqual([['success', 'railwayKnowledge.saveTrackedRideSuccessMessage']]);
  });

  it.each([
    { case: 'a false finish', reply: okReply('rideIncomplete') },
    { case: 'a finish that throws', reply: { status: 500, body: 'down' } },
  ])('$case stops with the error toast and keeps the ride', async ({ reply }) => {
    world.backend.answer('trackedride/finishTrackedRide', reply);
    const { store, actions } = await ready();
    await expect(actions.save(RIDE)).resolves.toBe(false);
    expect(sent()).toEqual(['trackedride/finishTrackedRide']);
    expect(toasts.shown).toEqual([['error', 'railwayKnowledge.saveTrackedRideErrorMessage']]);
    expect([navigations, store.selectedRide()?.id]).toEqual([[], 8]);
  });

  it.each(['save', 'remove', 'revert'] as const)('a tap on %s while Save is on its way sends nothing and one result is shown', async (second) => {
    let release!: () => void;
    world.backend.answer('trackedride/finishTrackedRide', () => new Promise((resolve) => (release = () => resolve(okReply('ok')))));
    const { actions } = await ready();
    const saving = actions.save(RIDE);
    await settle();
    expect(actions.busy()).toBe(true);

    await expect(actions[second](RIDE)).resolves.toBeUndefined();
    release();

    await expect(saving).resolves.toBe(true);
    expect(sent().filter((path) => path === 'trackedride/finishTrackedRide')).toHaveLength(1);
    expect(world.backend.of().filter((r) => /delete|revert/i.test(r.path))).toEqual([]);
    expect(toasts.shown).toEqual([['success', 'railwayKnowledge.saveTrackedRideSuccessMessage']]);
    expect(actions.busy()).toBe(false);
  });

  it('a second pick of a gap station while the first is on its way sends nothing', async () => {
    let release!: () => void;
    world.backend.answer('trackedride/addStation', () => new Promise((resolve) => (release = () => resolve(okReply({ gapClosed: true })))));
    const { store } = await ready();
    const ride = store.selectedRide()!;
    const stations = store.trackedRideStations();
    store.setSelectedGap(gapAt(stations, 0));
    const pick = { ...st(2), nextStations: [] };

    const first = store.addStationOrJunction(pick, ride);
    await settle();
    expect(store.repairing()).toBe(true);
    await expect(store.addStationOrJunction(pick, ride)).resolves.toBe(false);
    release();

    await expect(first).resolves.toBe(true);
    expect(world.backend.of('trackedride/addStation')).toHaveLength(1);
  });

  it('a failed loco-type add still offers the stations and ends with the partial toast', async () => {
    let calls = 0;
    world.backend.answer('locotypeknowledge/addUserLocoTypeKnowledge', () => (++calls === 1 ? { status: 500, body: 'down' } : okReply('ok')));
    const { actions } = await ready();
    await actions.save(RIDE);
    expect(sent()).toEqual(['trackedride/finishTrackedRide', 'locotypeknowledge/addUserLocoTypeKnowledge', 'locotypeknowledge/addUserLocoTypeKnowledge', 'stationknowledge/addStationKnowledge']);
    expect(toasts.shown).toEqual([['error', 'railwayKnowledge.saveTrackedRidePartialErrorMessage']]);
    expect(navigations).toEqual(['/railway-knowledge/tracked-rides']);
  });

  it.each([
    { op: 'remove', path: 'trackedride/deleteTrackedRide', key: 'deleteTrackedRide' },
    { op: 'revert', path: 'trackedride/revertTrackedRide', key: 'revertTrackedRide' },
  ] as const)('$op asks first; a throwing request shows its error toast', async ({ op, path, key }) => {
    const { actions } = await ready();
    confirmAnswer = false;
    await expect(actions[op](RIDE)).resolves.toBe(false);
    expect(world.backend.of(path)).toEqual([]);
    confirmAnswer = true;
    world.backend.answer(path, { status: 500, body: 'down' });
    await expect(actions[op](RIDE)).resolves.toBe(false);
    expect(toasts.shown).toEqual([['error', `railwayKnowledge.${key}ErrorMessage`]]);
    world.backend.answer(path, okReply('ok'));
    await expect(actions[op](RIDE)).resolves.toBe(true);
    expect(toasts.shown.at(-1)).toEqual(['success', `railwayKnowledge.${key}SuccessMessage`]);
    expect(navigations).toEqual(['/railway-knowledge/tracked-rides']);
  });

  it('the map shows the lines, the offered markers and the red selected station with their bounds', async () => {
    world.backend.answer('railwaysystem/getNextStations', okReply({ nextStations: [st(3)], junctions: [] }));
    const { store } = await ready();
    const map = TestBed.inject(TrackedRideMapService);
    expect(map.selectedRideMapData().map((g) => [g.bringToBack, g.useBounds])).toEqual([[true, true]]);
    const stations = [st(1), st(5)];
    store.setSelectedGap(gapAt(stations, 0));
    store.setSelectedStation(stations[0]);
    await store.getNextAvailableStations(1);
    expect(map.selectedRideMapData().map((g) => [g.bringToBack, g.useBounds, g.featureGroup.getLayers().length])).toEqual([
      [true, false, 2],
      [false, true, 1],
      [false, false, 1],
    ]);
    store.unsetSelectedRide();
    expect(map.selectedRideMapData()).toEqual([]);
  });
});
