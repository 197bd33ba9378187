import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { provideIonicAngular } from '../../core/ionic/ionic';
import type * as L from 'leaflet';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { registerAppIcons } from '../../core/icons/app-icons';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import type { NextStationsReply, RailwayStation } from '../backend/railway-models';
import { JunctionMarker, type StationMarker } from '../map/map-markers';
import { KnowledgeDialogsService } from '../shared/knowledge-dialogs.service';
import { type BackendRequest, type RailwayWorld, answerRailwayUser, okReply, provideRailwayWorld, provideRecordedToasts, refusedReply, settle } from '../testing/railway-test-bed';
import { RailwayUserStore } from '../user/railway-user.store';
import { AddRouteKnowledgePage } from './add-route-knowledge.page';
import { AddRouteMapService } from './add-route-map.service';
import { AddRouteStationService, type NextPossibleStationEntry, offeredPicks } from './add-route-station.service';
import { AddRouteNextStationListComponent, nextStationSections } from './next-station-list.component';
import { AddRouteStartStationInputComponent } from './start-station-input.component';
import { AddRouteStationListComponent } from './station-list.component';

registerAppIcons();

const st = (id: number, extra: Partial<RailwayStation> = {}): RailwayStation => ({
  id,
  name: `S${id}`,
  idCode: `C${id}`,
  enhancedName: `S${id} (C${id})`,
  latitude: 54 + id / 100,
  longitude: 10,
  railwaySystemName: 'Nordnetz',
  railwaySystemLine: [{ id: 500, name: 'L' }],
  ...extra,
});

/** From station n: n + 1 next, and the junction n + 4 with n + 2 and n + 3 between. */
const offerAfter = (request: BackendRequest) => {
  const n = Number(request.fields['currentStationId']);
  return okReply({ nextStations: [st(n + 1)], junctions: [{ junction: st(n + 4), stationsBetween: [st(n + 2), st(n + 3)] }] });
};
const fieldsOf = (request: BackendRequest) => [request.fields['currentStationId'], request.fields['previousStationId'] ?? null];

let world: RailwayWorld;
let toasts: { shown: [string, string][] };
let confirms: { header: string; message: string; options?: unknown }[];
let confirmAnswer: boolean;

beforeEach(async () => {
  vi.stubGlobal('IntersectionObserver', class { observe() {} unobserve() {} disconnect() {} takeRecords() { return []; } });
  world = provideRailwayWorld();
  toasts = provideRecordedToasts();
  confirms = [];
  confirmAnswer = true;
  TestBed.configureTestingModule({
    providers: [
      provideTextsAsKeys(),
      provideRouter([]),
      provideIonicAngular({ mode: 'md' }),
      {
        provide: KnowledgeDialogsService,
        useValue: {
          confirm: async (header: string, message: string, options?: unknown) => {
            confirms.push({ header, message, options });
            return confirmAnswer;
          },
        },
      },
    ],
  });
  answerRailwayUser(world.backend, 31, { railwayKnowledge: 'write' });
  world.backend.answer('railwaysystem/getAvailableStations', okReply({ stations: [] }));
  world.backend.answer('railwaysystem/getNextStations', offerAfter);
  world.backend.answer('syncrideknowledge/addRidesFromRailwayKnowledgeManager', okReply('ok'));
  TestBed.inject(RailwayUserStore);
  await settle();
});
afterEach(() => {
  world.host.uninstall();
  vi.unstubAllGlobals();
  document.querySelectorAll('ion-popover').forEach((element) => element.remove());
});

const route = () => TestBed.inject(AddRouteStationService);
const ids = (stations: readonly RailwayStation[]) => stations.map((station) => station.id);
const segmentIds = () => route().selectedStationsSegments().map(({ startStation, endStation }) => [startStation.id, endStation.id]);
const nextRequests = () => world.backend.of('railwaysystem/getNextStations').map(fieldsOf);

describe('the route being composed', () => {
  it('a start station alone runs to itself and cannot be saved yet', async () => {
    await route().addSelectedStation(st(10));
    expect(segmentIds()).toEqual([[10, 10]]);
    expect(route().isSavingAllowed()).toBe(false);
    expect(route().selectedStation()?.id).toBe(10);
    expect(nextRequests()).toEqual([['10', null]]);
  });

  it('a junction adds the stations between, then the junction, and continues from it coming from the last between', async () => {
    await route().addSelectedStation(st(10));
    const [junction] = route().nextSfStations();
    expect([junction.type, junction.category, junction.junction.id, ids(junction.stationsBetween)]).toEqual(['junction', 'junctions', 14, [12, 13]]);
    route().addStationsBetween(junction.stationsBetween);
    await route().addSelectedStation(junction.junction);

    expect(ids(route().selectedStations())).toEqual([10, 12, 13, 14]);
    expect(segmentIds()).toEqual([[10, 10], [10, 12], [12, 13], [13, 14]]);
    expect(route().isSavingAllowed()).toBe(true);
    expect(nextRequests()).toEqual([['10', null], ['14', '13']]);
  });

  it('removing the third of five keeps two stations and two segments and continues from the second', async () => {
    for (const id of [10, 11, 12, 13]) route().addStationsBetween([st(id)]);
    await route().addSelectedStation(st(14));
    await route().removeStationByIdCode('C12');

    expect(ids(route().selectedStations())).toEqual([10, 11]);
    expect(segmentIds()).toEqual([[10, 10], [10, 11]]);
    expect(route().selectedStation()?.id).toBe(11);
    expect(route().isSavingAllowed()).toBe(true);
    expect(nextRequests().at(-1)).toEqual(['11', '10']);
    await route().removeStationByIdCode('C10');
    expect([route().selectedStations().length, segmentIds(), route().isSavingAllowed(), route().selectedStation()]).toEqual([0, [], false, undefined]);
    expect(route().nextSfStations()).toEqual([]);
  });

  it('a failed next-stations request keeps the earlier offer', async () => {
    await route().addSelectedStation(st(10));
    world.backend.answer('railwaysystem/getNextStations', { status: 500, body: 'down' });
    await route().addSelectedStation(st(11));
    expect(route().nextSfStations().map((entry) => entry.junction.id)).toEqual([14, 11]);
    expect(world.logger.entries.some((entry) => entry.level === 'error')).toBe(true);
  });

  it('sends one segment per later station on its first line, with the date, "00000" and no user', async () => {
    route().addStationsBetween([st(1), st(2, { railwaySystemLine: [] }), st(3, { railwaySystemLine: [{ id: 7, name: 'a' }, { id: 8, name: 'b' }] })]);
    expect(await route().saveRouteToServer(new Date(2025, 0, 31, 23, 30))).toBe('ok');

    const [request] = world.backend.of('syncrideknowledge/addRidesFromRailwayKnowledgeManager');
    expect(Object.keys(request.fields)).toEqual(['rides']);
    expect(request.fields['rides']).toBe(
      '{"createdOn":"2025-01-31","trainNumber":"00000","idCodes":[{"fromStationId":1,"toStationId":2},{"fromStationId":2,"toStationId":3,"railwaySystemLineId":7}]}',
    );
  });
});

describe('next-station replies', { timeout: 20_000 }, () => {
  /** Holds each next-stations reply until the test releases it by station id. */
  const holdReplies = () => {
    const held = new Map<number, () => void>();
    world.backend.answer(
      'railwaysystem/getNextStations',
      (request) => new Promise((resolve) => held.set(Number(request.fields['currentStationId']), () => resolve(offerAfter(request)))),
    );
    return async (id: number) => {
      held.get(id)!();
      await settle();
    };
  };
  const offered = () => route().nextSfStations().map((entry) => entry.junction.id);

  it.each([
    { change: 'the route shortened back to 10', shorten: true, released: [10, 11], offer: [14, 11] },
    { change: 'the route shortened back to 10', shorten: true, released: [11, 10], offer: [14, 11] },
    { change: 'the route emptied', shorten: false, released: [11], offer: [] },
  ])('after $change, the reply for 11 arriving in the order $released is dropped', async ({ shorten, released, offer }) => {
    await route().addSelectedStation(st(10));
    const release = holdReplies();
    void route().addOffered([], st(11));
    await settle();
    if (shorten) void route().removeStationByIdCode('C11');
    else route().resetStationsAndSegment();
    await settle();
    for (const id of released) await release(id);

    expect([offered(), route().nextLoading()]).toEqual([offer, false]);
  });

  it('the offer takes no pick while the one after the last station loads', async () => {
    const fixture = TestBed.createComponent(AddRouteNextStationListComponent);
    await route().addSelectedStation(st(10));
    const release = holdReplies();
    const list = fixture.componentInstance;
    const [junction14, station11] = nextStationSections(route().nextSfStations()).junctions.concat(nextStationSections(route().nextSfStations()).stations);
    list.pick(station11);
    await settle();
    fixture.detectChanges();
    const buttons = [...(fixture.nativeElement as HTMLElement).querySelectorAll<HTMLButtonElement>('.offered-entry')];
    expect(buttons.length > 0 && buttons.every((button) => button.disabled)).toBe(true);

    list.pick(junction14);
    await route().addOffered([], st(21));
    await release(11);

    expect(ids(route().selectedStations())).toEqual([10, 11]);
    expect(offered()).toEqual([15, 12]);
  });
});

describe('the offered picks', () => {
  const entry = (station: RailwayStation, between: RailwayStation[] = [], type: 'junction' | 'station' = between.length ? 'junction' : 'station'): NextPossibleStationEntry => ({
    junction: station,
    stationsBetween: between,
    category: type === 'junction' ? 'junctions' : 'stations',
    type,
  });

  it('are junctions first, then stations', () => {
    const reply: NextStationsReply = { nextStations: [st(1), st(2)], junctions: [{ junction: st(5), stationsBetween: [st(3)] }] };
    expect(offeredPicks(reply).map((e) => [e.type, e.junction.id])).toEqual([
      ['junction', 5],
      ['station', 1],
      ['station', 2],
    ]);
    expect(offeredPicks(null)).toEqual([]);
  });

  it.each([
    {
      what: 'a station on one line offered twice is listed once',
      entries: [entry(st(1)), entry(st(1)), entry(st(2))],
      stations: [1, 2],
      junctions: [],
    },
    {
      what: 'copies on two lines are listed apart',
      entries: [entry(st(1)), entry(st(1, { railwaySystemLine: [{ id: 501, name: 'M' }] }))],
      stations: [1, 1],
      junctions: [],
    },
    {
      what: 'a neighbouring junction is a next station and, after the further ones, a next junction',
      entries: [entry(st(4), [], 'junction'), entry(st(9), [st(7), st(8)]), entry(st(9), [st(7), st(8)]), entry(st(4))],
      stations: [4],
      junctions: [9, 9, 4],
    },
  ])('$what', ({ entries, stations, junctions }) => {
    const sections = nextStationSections(entries);
    expect([sections.stations.map((e) => e.junction.id), sections.junctions.map((e) => e.junction.id)]).toEqual([stations, junctions]);
  });
});

describe('the next-station list', { timeout: 20_000 }, () => {
  it('ignores a second click on the entry clicked last while the route ends there, and shows the sections with their texts', async () => {
    world.backend.answer('railwaysystem/getNextStations', (request) => {
      const n = Number(request.fields['currentStationId']);
      return okReply(n === 10 ? { nextStations: [{ ...st(11), nextStations: ['C12 - S12'] }, st(21)], junctions: [{ junction: st(14), stationsBetween: [st(12), st(13)] }] } : { nextStations: [], junctions: [] });
    });
    const fixture = TestBed.createComponent(AddRouteNextStationListComponent);
    await route().addSelectedStation(st(10));
    await fixture.whenStable();
    const element = fixture.nativeElement as HTMLElement;
    expect([...element.querySelectorAll('section')].map((section) => [section.className, [...section.querySelectorAll('.offered-entry')].map((e) => e.getAttribute('data-id'))])).toEqual([
      ['next-stations', ['11', '21']],
      ['next-junctions', ['14']],
    ]);
    expect(element.querySelector('.offered-from')?.textContent?.trim()).toBe('railwayKnowledge.from S10');
    expect(element.querySelector('.following')?.textContent?.trim()).toBe('railwayKnowledge.followingStation: C12 - S12');

    const list = fixture.componentInstance;
    const [station11, station21] = nextStationSections(route().nextSfStations()).stations;
    for (const pick of [station11, station11, station21, station11]) {
      list.pick(pick);
      await settle();
    }
    expect(ids(route().selectedStations())).toEqual([10, 11, 21, 11]);
    // A new route may start with the entry clicked last.
    route().resetStationsAndSegment();
    await route().addSelectedStation(st(10));
    list.pick(station11);
    expect(ids(route().selectedStations())).toEqual([10, 11]);
    await settle();

    list.pick({ junction: st(30), stationsBetween: [], category: 'stations', type: 'other' as 'station' });
    expect(toasts.shown).toEqual([['error', 'Error']]);
  });
});

describe('the add-route map', () => {
  const groups = () => TestBed.inject(AddRouteMapService).mapFeatureGroups();
  const markers = (group: L.FeatureGroup) => group.getLayers() as StationMarker[];
  const icon = (marker: StationMarker) => (marker.options.icon as L.Icon).options.iconUrl;

  it('shows the route in red, the offer in blue and violet, and the segments as green lines behind', async () => {
    await route().addSelectedStation(st(10));
    route().addStationsBetween([st(12, { latitude: Number.NaN })]);
    const [selected, offered, lines] = groups();
    expect(groups().map((g) => [g.bringToBack, g.useBounds])).toEqual([
      [false, false],
      [false, true],
      [true, false],
    ]);
    expect(markers(selected.featureGroup).map((m) => [m.station.id, icon(m)])).toEqual([[10, '/assets/img/marker-icon-red.png']]);
    expect(markers(offered.featureGroup).map((m) => [m.station.id, icon(m), m instanceof JunctionMarker])).toEqual([
      [11, '/assets/img/marker-icon-blue.png', false],
      [14, '/assets/img/marker-icon-violet.png', true],
    ]);
    expect(markers(offered.featureGroup)[0].getTooltip()?.getContent()).toBe('C11 - S11');
    const segmentLines = lines.featureGroup.getLayers() as L.Polyline[];
    expect(segmentLines.map((line) => [line.options.color, line.options.weight])).toEqual([['green', 5]]);
  });

  it('a marker clicked twice adds its station once; a junction brings its stations between', async () => {
    await route().addSelectedStation(st(10));
    const [, offered] = groups();
    const junction = markers(offered.featureGroup).find((m) => m instanceof JunctionMarker)!;
    junction.fire('click');
    junction.fire('click');
    await settle();
    expect(ids(route().selectedStations())).toEqual([10, 12, 13, 14]);
    expect(nextRequests()).toEqual([['10', null], ['14', '13']]);
  });

  it('without a route shows only the offer, whose bounds count', () => {
    route().resetStationsAndSegment();
    TestBed.tick();
    expect(groups().map((g) => [g.featureGroup.getLayers().length, g.useBounds])).toEqual([[0, true]]);
  });
});

describe('the add-route page', { timeout: 20_000 }, () => {
  const open = async () => {
    const fixture = TestBed.createComponent(AddRouteKnowledgePage);
    await fixture.whenStable();
    return fixture;
  };
  const saveButton = (fixture: { nativeElement: HTMLElement }) => fixture.nativeElement.querySelector('ion-button.save-route') as HTMLIonButtonElement;

  it('starts empty and asks before leaving only while the route can be saved', async () => {
    route().addStationsBetween([st(1), st(2)]);
    const fixture = await open();
    expect(route().selectedStations()).toEqual([]);
    expect(saveButton(fixture).disabled).toBe(true);
    expect(await fixture.componentInstance.canLeave()).toBe(true);

    await route().addSelectedStation(st(1));
    expect(await fixture.componentInstance.canLeave()).toBe(true);
    expect(confirms).toEqual([]);

    await route().addSelectedStation(st(2));
    fixture.detectChanges();
    await fixture.whenStable();
    expect(saveButton(fixture).disabled).toBe(false);
    for (const answer of [false, true]) {
      confirmAnswer = answer;
      expect(await fixture.componentInstance.canLeave()).toBe(answer);
    }
    expect(confirms[0]).toEqual({
      header: 'railwayKnowledge.leaveAddRouteKnowledge',
      message: 'railwayKnowledge.leaveAddRouteKnowledgeConfirmMessage',
      options: { cancelKey: 'railwayKnowledge.cancel', confirmKey: 'railwayKnowledge.leave' },
    });
  });

  it.each([
    { what: '"ok" empties the route', reply: okReply('ok'), toast: [['success', 'railwayKnowledge.savingSuccessful']], kept: 0 },
    { what: 'another result keeps it', reply: okReply('nope'), toast: [['error', 'railwayKnowledge.savingUnsuccessful']], kept: 2 },
    { what: 'a failure keeps it', reply: refusedReply('broken'), toast: [['error', 'railwayKnowledge.savingUnsuccessful']], kept: 2 },
    { what: '"sessionTimeout" keeps it without a toast', reply: refusedReply('sessionTimeout'), toast: [], kept: 2 },
  ])('saving: $what', async ({ reply, toast, kept }) => {
    world.backend.answer('syncrideknowledge/addRidesFromRailwayKnowledgeManager', reply);
    const fixture = await open();
    fixture.componentInstance.date.set('2026-03-04T10:00:00');
    route().addStationsBetween([st(1)]);
    await route().addSelectedStation(st(2));
    await fixture.componentInstance.save();

    expect(toasts.shown).toEqual(toast);
    expect(route().selectedStations()).toHaveLength(kept);
    expect(JSON.parse(world.backend.of('syncrideknowledge/addRidesFromRailwayKnowledgeManager')[0].fields['rides']).createdOn).toBe('2026-03-04');
    if (kept === 0) expect(fixture.componentInstance.date()).not.toContain('2026-03-04');
  });

  it('a second tap on Save while the first is on its way sends nothing and shows one toast; the button is busy meanwhile', async () => {
    let release!: () => void;
    world.backend.answer('syncrideknowledge/addRidesFromRailwayKnowledgeManager', () => new Promise((resolve) => (release = () => resolve(okReply('ok')))));
    const fixture = await open();
    route().addStationsBetween([st(1)]);
    await route().addSelectedStation(st(2));
    const first = fixture.componentInstance.save();
    await settle();
    fixture.detectChanges();
    expect([saveButton(fixture).disabled, saveButton(fixture).getAttribute('aria-busy')]).toEqual([true, 'true']);

    await fixture.componentInstance.save();
    release();
    await first;

    expect(world.backend.of('syncrideknowledge/addRidesFromRailwayKnowledgeManager')).toHaveLength(1);
    expect(toasts.shown).toEqual([['success', 'railwayKnowledge.savingSuccessful']]);
  });
});

describe('the start station and the selected stations', { timeout: 20_000 }, () => {
  it('a search of one letter offers nothing, "ber" at most 100; the pick shows as the start', async () => {
    const many = Array.from({ length: 150 }, (_, i) => st(i + 1, { enhancedName: `Berg ${i + 1}`, railwaySystemName: i === 0 ? 'Nordnetz' : null }));
    world.backend.answer('railwaysystem/getAvailableStations', okReply({ stations: many }));
    world.currentUser.set({ ...world.currentUser()!, syncDevice: { ...world.currentUser()!.syncDevice, syncSecret: 'secret-2' } });
    await settle();
    const fixture = TestBed.createComponent(AddRouteStartStationInputComponent);
    await fixture.whenStable();
    const element = fixture.nativeElement as HTMLElement;
    element.querySelector<HTMLElement>('ion-button.set-start-station')!.click();
    await settle();
    const search = () => document.querySelector('ion-popover.start-station-popover ion-searchbar') as HTMLIonSearchbarElement;
    const entries = () => [...document.querySelectorAll<HTMLElement>('ion-popover.start-station-popover .start-station-entry')];
    await vi.waitFor(() => expect(search()).toBeTruthy(), { timeout: 10_000 });
    for (const [word, count] of [['b', 0], ['ber', 100]] as const) {
      search().dispatchEvent(new CustomEvent('ionInput', { detail: { value: word } }));
      await settle();
      expect(entries()).toHaveLength(count);
    }
    expect(entries()[0].textContent?.trim()).toBe('Berg 1 (Nordnetz)');
    entries()[0].click();
    await settle();
    fixture.detectChanges();
    expect(element.querySelector('.start-station')?.textContent?.trim()).toBe('railwayKnowledge.startStation: Berg 1');
    expect(nextRequests()).toEqual([['1', null]]);
  });

  it('removing the only station does not ask; removing another asks with its name and drops those after it', async () => {
    const fixture = TestBed.createComponent(AddRouteStationListComponent);
    await route().addSelectedStation(st(1, { railwaySystemLine: [] }));
    await fixture.whenStable();
    const element = fixture.nativeElement as HTMLElement;
    expect(element.querySelector('.station-line')?.textContent).toBe('railwayKnowledge.startStation');
    await fixture.componentInstance.remove(st(1), 0);
    expect([confirms.length, route().selectedStations().length]).toEqual([0, 0]);

    route().addStationsBetween([st(1), st(2, { isCalculated: true } as Partial<RailwayStation>), st(3)]);
    fixture.detectChanges();
    await fixture.whenStable();
    expect([...element.querySelectorAll('.station-name')].map((e) => e.textContent)).toEqual(['S1', 'S2 *', 'S3']);
    confirmAnswer = false;
    await fixture.componentInstance.remove(st(2), 1);
    expect(route().selectedStations()).toHaveLength(3);
    confirmAnswer = true;
    element.querySelectorAll<HTMLElement>('.delete-station')[1].click();
    await settle();
    expect(ids(route().selectedStations())).toEqual([1]);
    expect(confirms.map((c) => [c.header, c.message, c.options])).toEqual([
      ['railwayKnowledge.removeStation', 'railwayKnowledge.removeStationConfirmMessage', { params: { name: 'S2' } }],
      ['railwayKnowledge.removeStation', 'railwayKnowledge.removeStationConfirmMessage', { params: { name: 'S2' } }],
    ]);
  });
});
