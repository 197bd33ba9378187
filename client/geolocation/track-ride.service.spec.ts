import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { AlertController, ModalController } from '../core/ionic/ionic';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { LoggerService } from '../core/logging/logger.service';
import { DriveStore, type GeoStation } from '../drive/drive.store';
import { RecordingLogger } from '../testing/recording-logger';
import { provideTextsAsKeys } from '../testing/texts-as-keys';
import { GeolocationService } from './geolocation.service';
import type { Location } from './location';
import type { Ride } from './ride';
import { RideStore } from './ride.store';
import { enhanceStations, nearbyStations, searchStations } from './station-search';
import { TrackRideService } from './track-ride.service';

const NOW = Date.UTC(2026, 5, 1, 8, 0, 0);
const EARTH_RADIUS_M = 6_371_000;
/** A point the given metres north of the position. */
const north = (from: Location, metres: number) => from.latitude + ((metres / EARTH_RADIUS_M) * 180) / Math.PI;

const HERE: Location = { timestamp: NOW, latitude: 53.5511, longitude: 9.9937, accuracy: 5 };
const station = (uopId: number, idCode: string, name: string, lat = 48, lon = 11): GeoStation => ({ uopId, idCode, name, lat, lon });

const ride = (fields: Partial<Ride> = {}): Ride => ({
  uid: 'r1',
  trainNumber: '815',
  locoTypes: [146],
  startTime: NOW,
  startStation: { identifier: 'AH', name: 'Hafenkante', lat: 53.5511, lon: 9.9937, time: NOW },
  distance: 0,
  startPause: [NOW],
  coordinates: [],
  ...fields,
});

describe('nearby stations', () => {
  it.each([
    [999.9, true],
    [1000.01, false],
    [0, true],
  ])('a station %d m away is nearby: %s', (metres, nearby) => {
    const found = nearbyStations([station(1, 'X', 'X', north(HERE, metres), HERE.longitude)], HERE);
    expect(found.length === 1).toBe(nearby);
    if (nearby) expect(found[0].distance).toBeCloseTo(metres, 3);
  });

  it('sorts nearest first and gives none without a position', () => {
    const stations = [station(1, 'B', 'Far', north(HERE, 800), HERE.longitude), station(2, 'A', 'Near', north(HERE, 10), HERE.longitude), station(3, 'C', 'Out', 10, 10)];
    expect(nearbyStations(stations, HERE).map((s) => s.name)).toEqual(['Near', 'Far']);
    expect(nearbyStations(stations, null)).toEqual([]);
  });
});

describe('the station search', () => {
  const stations = enhanceStations([
    station(1, 'AH', 'Hafenkante'),
    station(2, 'AMW', 'Mühlenweg'),
    station(3, 'MOM', 'Obermühle'),
    station(4, 'AHM', 'Ahmühle'),
    station(5, 'ZZ', 'Ahlbeck'),
    station(6, 'öh', 'Öhringen'),
  ]);
  const found = (word: string) => searchStations(stations, word).map((row) => `${row.station.idCode}${row.byName ? '*' : ''}`);

  it.each([
    ['a', []],
    ['  ', []],
    ['ah', ['AH', 'AHM']],
    [' AH ', ['AH', 'AHM']],
    // Three characters: name results after the code results, none twice.
    ['ahm', ['AHM']],
    ['ahl', ['ZZ*']],
    ['müh', ['AHM*', 'AMW*', 'MOM*']],
    ['mom', ['MOM']],
    ['Öhr', ['öh*']],
    ['xyz', []],
  ])('%j finds %j', (word, expected) => expect(found(word)).toEqual(expected));

  it('keeps the list in locale order of code and name', () => {
    expect(stations.map((s) => s.enhancedName)).toEqual(['ah hafenkante', 'ahm ahmühle', 'amw mühlenweg', 'mom obermühle', 'öh öhringen', 'zz ahlbeck']);
  });
});

interface Opened {
  readonly kind: 'select' | 'continue' | 'alert';
  readonly options: Record<string, unknown>;
  close(data?: unknown, role?: string): void;
}

let opened: Opened[];
let located: () => Promise<Location | null>;
let rides: {
  rideRunning: ReturnType<typeof signal<boolean>>;
  ridePaused: ReturnType<typeof signal<boolean>>;
  restoredRide: ReturnType<typeof signal<Ride | undefined>>;
  startRide: ReturnType<typeof vi.fn>;
  stopRide: ReturnType<typeof vi.fn>;
  togglePauseRide: ReturnType<typeof vi.fn>;
  continueRestoredRide: ReturnType<typeof vi.fn>;
  addLocation: ReturnType<typeof vi.fn>;
};
let drive: {
  stations: ReturnType<typeof signal<GeoStation[]>>;
  selectedTrainNumber: ReturnType<typeof signal<number | null>>;
  selectedLocoTypes: ReturnType<typeof signal<(string | number)[]>>;
  initialized: ReturnType<typeof signal<boolean>>;
  loading: ReturnType<typeof signal<boolean>>;
  updateFromContinuedRide: ReturnType<typeof vi.fn>;
};
let subscriptions: [string, boolean][];
let listeners: ((location: Location) => Promise<void>)[];

function overlay(kind: Opened['kind'], options: Record<string, unknown>) {
  let resolve!: (value: { data?: unknown; role?: string }) => void;
  const dismissed = new Promise<{ data?: unknown; role?: string }>((done) => (resolve = done));
  return {
    present: async () => void opened.push({ kind, options, close: (data?: unknown, role?: string) => resolve({ data, role }) }),
    onDidDismiss: () => dismissed,
  };
}

beforeEach(() => {
  opened = [];
  subscriptions = [];
  listeners = [];
  located = async () => HERE;
  rides = {
    rideRunning: signal(false),
    ridePaused: signal(false),
    restoredRide: signal<Ride | undefined>(undefined),
    startRide: vi.fn(async () => undefined),
    stopRide: vi.fn(async () => undefined),
    togglePauseRide: vi.fn(async () => true),
    continueRestoredRide: vi.fn(() => rides.restoredRide.set(undefined)),
    addLocation: vi.fn(async () => undefined),
  };
  drive = {
    stations: signal([station(1, 'AH', 'Hafenkante', HERE.latitude, HERE.longitude), station(2, 'AKM', 'Kaimauer', north(HERE, 500), HERE.longitude), station(3, 'MOM', 'Obermühle')]),
    selectedTrainNumber: signal<number | null>(4711),
    selectedLocoTypes: signal<(string | number)[]>([146]),
    initialized: signal(true),
    loading: signal(false),
    updateFromContinuedRide: vi.fn(),
  };
  TestBed.configureTestingModule({
    providers: [
      provideTextsAsKeys(),
      { provide: LoggerService, useValue: new RecordingLogger() },
      { provide: RideStore, useValue: rides },
      { provide: DriveStore, useValue: drive },
      {
        provide: GeolocationService,
        useValue: {
          getCurrentGeolocation: vi.fn(() => located()),
          setSubscription: (id: string, active: boolean) => subscriptions.push([id, active]),
          addLocationUpdateListener: (listener: (location: Location) => Promise<void>) => listeners.push(listener),
        },
      },
      {
        provide: ModalController,
        useValue: {
          create: vi.fn(async (options: Record<string, unknown>) =>
            overlay((options['component'] as { name: string }).name.includes('Continue') ? 'continue' : 'select', options),
          ),
        },
      },
      { provide: AlertController, useValue: { create: vi.fn(async (options: Record<string, unknown>) => overlay('alert', options)) } },
    ],
  });
});
afterEach(() => TestBed.resetTestingModule());

async function service() {
  const made = TestBed.inject(TrackRideService);
  TestBed.tick();
  return made;
}

/** Waits until overlay number `count` (from 1) is open. */
async function nth(count: number, kind: Opened['kind']): Promise<Opened> {
  await vi.waitFor(() => expect(opened.length).toBeGreaterThanOrEqual(count));
  expect(opened[count - 1].kind).toBe(kind);
  return opened[count - 1];
}

const chosen = (uopId: number) => drive.stations().find((s) => s.uopId === uopId);

describe('TrackRideService: start', () => {
  it('asks for a fresh position, offers the nearby stations nearest first and starts with the choice', async () => {
    const rideService = await service();
    const started = rideService.start();
    const modal = await nth(1, 'select');
    expect(modal.options['cssClass']).toBe('track-ride-modal');
    expect(modal.options['backdropDismiss']).toBe(false);
    const props = modal.options['componentProps'] as Record<string, unknown>;
    expect([props['titleKey'], props['confirmKey'], props['emptyListKey']]).toEqual(['trackRide.startStationTitle', 'trackRide.startStationConfirm', 'trackRide.startNearestStationsEmpty']);
    expect((props['nearestStations'] as GeoStation[]).map((s) => s.name)).toEqual(['Hafenkante', 'Kaimauer']);
    expect(TestBed.inject(GeolocationService).getCurrentGeolocation).toHaveBeenCalledWith({ acceptCachedLocation: false });
    expect(rideService.pending()).toBe(true);
    modal.close(chosen(2), 'confirm');
    await started;
    expect(rides.startRide).toHaveBeenCalledWith(HERE, 4711, [146], expect.objectContaining({ identifier: 'AKM', name: 'Kaimauer' }));
    expect(rideService.pending()).toBe(false);
  });

  it.each([
    ['no position comes', async () => null],
    ['the position request fails', () => Promise.reject(new Error('host gone'))],
  ])('opens the empty list when %s', async (_case, answer) => {
    located = answer as () => Promise<Location | null>;
    const rideService = await service();
    const started = rideService.start();
    const modal = await nth(1, 'select');
    expect((modal.options['componentProps'] as Record<string, unknown>)['nearestStations']).toEqual([]);
    modal.close(chosen(3), 'confirm');
    await started;
    expect(rides.startRide).toHaveBeenCalledWith(null, 4711, [146], expect.objectContaining({ identifier: 'MOM' }));
  });

  it.each([
    ['train number 0', 0, chosen],
    ['no train number', null, chosen],
    ['no station chosen', 4711, () => undefined],
  ])('starts nothing with %s', async (_case, trainNumber, choice) => {
    drive.selectedTrainNumber.set(trainNumber);
    const rideService = await service();
    const started = rideService.start();
    (await nth(1, 'select')).close(choice(1));
    await started;
    expect(rides.startRide).not.toHaveBeenCalled();
    expect(rideService.pending()).toBe(false);
  });

  it('ignores a second Start or a Stop while the station modal is open', async () => {
    const rideService = await service();
    const first = rideService.start();
    const modal = await nth(1, 'select');
    await rideService.start();
    await rideService.stop();
    await rideService.togglePause();
    expect(opened).toHaveLength(1);
    expect(rides.togglePauseRide).not.toHaveBeenCalled();
    modal.close(chosen(1));
    await first;
    expect(rides.startRide).toHaveBeenCalledTimes(1);
  });

  it('passes a failure of the ride store on and clears pending', async () => {
    rides.startRide.mockRejectedValueOnce(new Error('disk full'));
    const rideService = await service();
    const started = rideService.start();
    (await nth(1, 'select')).close(chosen(1));
    await expect(started).rejects.toThrow('disk full');
    expect(rideService.pending()).toBe(false);
  });
});

describe('TrackRideService: stop', () => {
  it.each([
    { alert: 'cancel', station: undefined, stopped: false, modals: 1 },
    { alert: 'confirm', station: undefined, stopped: false, modals: 2 },
    { alert: 'confirm', station: 1, stopped: true, modals: 2 },
  ])('alert $alert, station $station: stopped $stopped', async ({ alert, station: uopId, stopped, modals }) => {
    rides.rideRunning.set(true);
    const rideService = await service();
    const stopping = rideService.stop();
    const confirm = await nth(1, 'alert');
    expect(confirm.options).toMatchObject({ cssClass: 'confirmation-alert', mode: 'md', backdropDismiss: false, header: 'trackRide.confirmStopTitle' });
    expect(confirm.options['buttons']).toEqual([
      { text: 'trackRide.confirmStopCancel', role: 'cancel' },
      { text: 'trackRide.confirmStopAccept', role: 'confirm', cssClass: 'confirm-button' },
    ]);
    confirm.close(undefined, alert);
    if (modals === 2) {
      const select = await nth(2, 'select');
      expect((select.options['componentProps'] as Record<string, unknown>)['titleKey']).toBe('trackRide.endStationTitle');
      select.close(uopId === undefined ? undefined : chosen(uopId));
    }
    await stopping;
    expect(opened).toHaveLength(modals);
    expect(rides.stopRide).toHaveBeenCalledTimes(stopped ? 1 : 0);
    // The end station may be a cached position.
    if (modals === 2) expect(TestBed.inject(GeolocationService).getCurrentGeolocation).toHaveBeenCalledWith(undefined);
    expect(rideService.pending()).toBe(false);
  });

  it('toggles the pause under pending and passes a failure on', async () => {
    const rideService = await service();
    await rideService.togglePause();
    expect(rides.togglePauseRide).toHaveBeenCalledTimes(1);
    rides.togglePauseRide.mockRejectedValueOnce(new Error('disk full'));
    await expect(rideService.togglePause()).rejects.toThrow('disk full');
    expect(rideService.pending()).toBe(false);
  });
});

describe('TrackRideService: the unfinished ride', () => {
  it('waits for the drive store to end its load, not for a synchronisation that failed', async () => {
    drive.initialized.set(false);
    drive.loading.set(true);
    rides.restoredRide.set(ride());
    await service();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(opened).toHaveLength(0);
    // An error call state after the load: not loading, initialised.
    drive.initialized.set(true);
    drive.loading.set(false);
    TestBed.tick();
    const dialog = await nth(1, 'continue');
    expect(drive.updateFromContinuedRide).toHaveBeenCalledWith(ride());
    dialog.close(false);
    await vi.waitFor(() => expect(rides.continueRestoredRide).toHaveBeenCalledTimes(1));
    expect(rides.stopRide).not.toHaveBeenCalled();
  });

  it('"End ride" without a station asks again; with one it continues and stops the ride', async () => {
    rides.restoredRide.set(ride());
    const rideService = await service();
    const first = await nth(1, 'continue');
    expect(first.options).toMatchObject({ cssClass: 'track-ride-modal', backdropDismiss: false });
    expect(rideService.pending()).toBe(true);
    first.close(true);
    (await nth(2, 'select')).close(undefined);
    (await nth(3, 'continue')).close(true);
    (await nth(4, 'select')).close(chosen(2));
    await vi.waitFor(() => expect(rides.stopRide).toHaveBeenCalledWith(expect.objectContaining({ identifier: 'AKM' })));
    expect(rides.continueRestoredRide.mock.invocationCallOrder[0]).toBeLessThan(rides.stopRide.mock.invocationCallOrder[0]);
    await vi.waitFor(() => expect(rideService.pending()).toBe(false));
    TestBed.tick();
    expect(opened).toHaveLength(4);
  });

  it('opens one dialog at a time, and none while a Start runs', async () => {
    const rideService = await service();
    const started = rideService.start();
    const select = await nth(1, 'select');
    rides.restoredRide.set(ride());
    TestBed.tick();
    await rideService.continueRideDialog(ride());
    expect(opened).toHaveLength(1);
    select.close(undefined);
    await started;
    TestBed.tick();
    const dialog = await nth(2, 'continue');
    void rideService.continueRideDialog(ride());
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(opened).toHaveLength(2);
    dialog.close(false);
    await vi.waitFor(() => expect(rideService.pending()).toBe(false));
  });
});

describe('TrackRideService: feeding and the station list', () => {
  it('feeds positions only to a running, unpaused ride and keeps its subscription exactly then', async () => {
    await service();
    expect(subscriptions.at(-1)).toEqual(['trackRideService', false]);
    await listeners[0](HERE);
    rides.rideRunning.set(true);
    TestBed.tick();
    expect(subscriptions.at(-1)).toEqual(['trackRideService', true]);
    await listeners[0](HERE);
    rides.ridePaused.set(true);
    TestBed.tick();
    await listeners[0](HERE);
    expect(subscriptions.at(-1)).toEqual(['trackRideService', false]);
    expect(rides.addLocation).toHaveBeenCalledTimes(1);
  });

  it('sorts the station list once per list, not per search', async () => {
    const Real = Intl.Collator;
    const collator = vi.spyOn(Intl, 'Collator').mockImplementation(function (...args: ConstructorParameters<typeof Intl.Collator>) {
      return new Real(...args);
    } as unknown as typeof Intl.Collator);
    const rideService = await service();
    for (const word of ['ah', 'aha', 'kai', 'mom']) searchStations(rideService.enhancedStations(), word);
    expect(collator).toHaveBeenCalledTimes(1);
    drive.stations.set([...drive.stations(), station(9, 'NEU', 'Neustadt')]);
    expect(rideService.enhancedStations()).toHaveLength(4);
    expect(collator).toHaveBeenCalledTimes(2);
    collator.mockRestore();
  });
});
