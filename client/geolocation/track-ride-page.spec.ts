import { Component, input, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { AlertController, ModalController } from '../core/ionic/ionic';
import { TranslocoService } from '@jsverse/transloco';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import { DateService } from '../core/clock/date.service';
import { registerAppIcons } from '../core/icons/app-icons';
import { ToastService } from '../core/dialogs/toast.service';
import { LoggerService } from '../core/logging/logger.service';
import { DriveStore, type LocoType } from '../drive/drive.store';
import { RecordingLogger } from '../testing/recording-logger';
import { provideTestTexts } from '../testing/test-texts';
import { provideTextsAsKeys } from '../testing/texts-as-keys';
import { GeolocationService } from './geolocation.service';
import type { Ride } from './ride';
import { RideStore, RidesNotLoadedError } from './ride.store';
import { TrackRideConfigModeComponent } from './track-ride-config-mode.component';
import { TrackRideContinueRideComponent } from './track-ride-continue-ride.component';
import { TrackRideDriveModeComponent } from './track-ride-drive-mode.component';
import { TrackRideHeaderControlsComponent } from './track-ride-header-controls.component';
import { TrackRideLocoTypeSelectionComponent, locoTypeLabel } from './track-ride-loco-type-selection.component';
import { TrackRideMapComponent } from './track-ride-map.component';
import { TrackRideService } from './track-ride.service';

const NOW = Date.UTC(2026, 5, 1, 8, 0, 0);
const TYPES: LocoType[] = [
  { id: 146, typeShort: 'BR 146', typeLong: 'Elektrolok' },
  { id: 218, typeShort: 'BR 218', typeLong: 'Diesellok' },
  { id: 101, typeShort: 'BR 101', typeLong: '' },
];

function fakes() {
  const drive = {
    selectedDate: signal<string>('2026-06-01'),
    selectedTrainNumber: signal<number | null>(4711),
    selectedLocoTypes: signal<readonly (string | number)[]>([]),
    stations: signal([{ uopId: 1, idCode: 'AH', name: 'Hafenkante', lat: 53.5, lon: 10 }]),
    locoTypes: signal(TYPES),
    running: signal(false),
    updateFromField: vi.fn((name: string, field: { enabled: boolean; valid: boolean; value: unknown }) => {
      if (field.enabled && field.valid) (drive as unknown as Record<string, ReturnType<typeof signal>>)[name].set(field.value);
    }),
  };
  const rides = {
    rideRunning: signal(false),
    ridePaused: signal(false),
    duration: signal(0),
    distance: signal(0),
    coordinates: signal<{ latitude: number; longitude: number }[]>([]),
  };
  const service = { pending: signal(false), start: vi.fn(async () => undefined), stop: vi.fn(async () => undefined), togglePause: vi.fn(async () => undefined) };
  const alerts: Record<string, unknown>[] = [];
  const logger = new RecordingLogger();
  return { drive, rides, service, alerts, logger };
}

function configure(f: ReturnType<typeof fakes>, texts: ReturnType<typeof provideTestTexts> = [provideTextsAsKeys()]) {
  TestBed.configureTestingModule({
    providers: [
      ...texts,
      { provide: DriveStore, useValue: f.drive },
      { provide: RideStore, useValue: f.rides },
      { provide: TrackRideService, useValue: f.service },
      { provide: LoggerService, useValue: f.logger },
      { provide: DateService, useValue: { localToday: signal(new Date(2026, 5, 1)), currentDate: signal(new Date(NOW)) } },
      { provide: GeolocationService, useValue: { currentGeolocation: signal(null) } },
      {
        provide: AlertController,
        useValue: { create: async (options: Record<string, unknown>) => (f.alerts.push(options), { present: async () => undefined, onDidDismiss: async () => ({}) }) },
      },
    ],
  });
}

beforeAll(() => registerAppIcons());
afterEach(() => TestBed.resetTestingModule());

describe('the header controls', () => {
  async function header(set: (f: ReturnType<typeof fakes>) => void = () => {}) {
    const f = fakes();
    set(f);
    configure(f);
    const fixture = TestBed.createComponent(TrackRideHeaderControlsComponent);
    await fixture.whenStable();
    const el = fixture.nativeElement as HTMLElement;
    const button = (id: string) => el.querySelector<HTMLIonButtonElement>(`#${id}`);
    return { f, fixture, el, button };
  }

  it.each([
    { date: '2026-06-01', train: 4711, pending: false, enabled: true },
    { date: '', train: 4711, pending: false, enabled: false },
    { date: '2026-06-01', train: null, pending: false, enabled: false },
    { date: '2026-06-01', train: 0, pending: false, enabled: false },
    { date: '2026-06-01', train: 4711, pending: true, enabled: false },
  ])('Start with date $date, train $train, pending $pending: enabled $enabled', async ({ date, train, pending, enabled }) => {
    const { button } = await header((f) => {
      f.drive.selectedDate.set(date);
      f.drive.selectedTrainNumber.set(train);
      f.service.pending.set(pending);
    });
    expect(button('track-ride-start')!.disabled).toBe(!enabled);
    expect(button('track-ride-stop')).toBeNull();
  });

  it.each([
    { paused: false, pending: false, label: 'trackRide.pause', disabled: false },
    { paused: true, pending: false, label: 'trackRide.continue', disabled: false },
    { paused: false, pending: true, label: 'trackRide.pause', disabled: true },
  ])('a running ride, paused $paused, pending $pending: Stop and $label', async ({ paused, pending, label, disabled }) => {
    const { button } = await header((f) => {
      f.rides.rideRunning.set(true);
      f.rides.ridePaused.set(paused);
      f.service.pending.set(pending);
    });
    expect(button('track-ride-start')).toBeNull();
    expect(button('track-ride-pause')!.textContent!.trim()).toBe(label);
    expect(button('track-ride-pause')!.getAttribute('fill')).toBe('outline');
    expect([button('track-ride-stop')!.disabled, button('track-ride-pause')!.disabled]).toEqual([disabled, disabled]);
  });

  it('alerts instead of starting when no stations are stored', async () => {
    const { f, fixture } = await header((f) => f.drive.stations.set([]));
    await fixture.componentInstance.start();
    expect(f.service.start).not.toHaveBeenCalled();
    expect(f.alerts).toEqual([
      expect.objectContaining({ cssClass: 'confirmation-alert', mode: 'md', header: 'trackRide.noStationsFoundTitle', message: 'trackRide.noStationsFoundMessage' }),
    ]);
  });

  it.each([
    { failure: new RidesNotLoadedError(), shown: ['trackRide.ridesNotLoaded'] },
    { failure: new Error('disk full'), shown: [] },
  ])('a start failing with $failure.message shows $shown', async ({ failure, shown }) => {
    const toasts: string[] = [];
    const { f, fixture } = await header(() => TestBed.overrideProvider(ToastService, { useValue: { showErrorMessage: async (text: string) => void toasts.push(text) } }));
    f.service.start.mockRejectedValueOnce(failure);
    await fixture.componentInstance.start();
    expect([toasts, f.logger.entries.filter((entry) => entry.level === 'error').map((entry) => entry.text)]).toEqual([shown, ['Ride could not be started.']]);
  });

  it('logs a failed action instead of leaving it unhandled', async () => {
    const { f, fixture } = await header();
    f.service.start.mockRejectedValueOnce(new Error('disk full'));
    f.service.stop.mockRejectedValueOnce(new Error('disk full'));
    await fixture.componentInstance.start();
    await fixture.componentInstance.stop();
    expect(f.logger.entries.filter((entry) => entry.level === 'error').map((entry) => entry.text)).toEqual(['Ride could not be started.', 'Ride could not be stopped.']);
  });
});

describe('the configuration', () => {
  async function config(set: (f: ReturnType<typeof fakes>) => void = () => {}) {
    const f = fakes();
    set(f);
    configure(f);
    const fixture = TestBed.createComponent(TrackRideConfigModeComponent);
    await fixture.whenStable();
    const el = fixture.nativeElement as HTMLElement;
    const disabled = (selector: string) => el.querySelector<HTMLIonSelectElement | HTMLIonInputElement>(selector)!.disabled;
    return { f, fixture, el, disabled };
  }

  it.each([
    { running: false, rideRunning: false, train: false, types: false },
    { running: true, rideRunning: false, train: true, types: false },
    { running: true, rideRunning: true, train: true, types: true },
  ])('drive running $running, ride running $rideRunning: train disabled $train, types disabled $types', async ({ running, rideRunning, train, types }) => {
    const { disabled } = await config((f) => {
      f.drive.running.set(running);
      f.rides.rideRunning.set(rideRunning);
    });
    expect(disabled('#track-ride-date ion-select')).toBe(true);
    expect(disabled('#track-ride-train-number ion-input')).toBe(train);
    expect(disabled('#track-ride-loco-types ion-select')).toBe(types);
  });

  it('writes the train number and the types through the drive store, never the date', async () => {
    const { f, fixture, el } = await config();
    const input = el.querySelector('#track-ride-train-number ion-input')!;
    for (const [typed, expected] of [
      ['815', 815],
      ['', null],
      ['0', null],
    ] as const) {
      input.dispatchEvent(new CustomEvent('ionInput', { detail: { value: typed } }));
      await fixture.whenStable();
      expect(f.drive.selectedTrainNumber()).toBe(expected);
    }
    el.querySelector('#track-ride-loco-types ion-select')!.dispatchEvent(new CustomEvent('ionChange', { detail: { value: [218] } }));
    await fixture.whenStable();
    expect(f.drive.selectedLocoTypes()).toEqual([218]);
    expect(f.drive.updateFromField.mock.calls.map(([name]) => name)).not.toContain('selectedDate');
  });

  it('follows the drive store', async () => {
    const { f, fixture, el } = await config();
    f.drive.selectedTrainNumber.set(42);
    f.drive.selectedLocoTypes.set([146]);
    await fixture.whenStable();
    expect(el.querySelector<HTMLIonInputElement>('#track-ride-train-number ion-input')!.value).toBe('42');
    expect(el.querySelector<HTMLIonSelectElement>('#track-ride-loco-types ion-select')!.value).toEqual([146]);
  });
});

describe('the locomotive-type selection', () => {
  it.each([
    [TYPES[0], 'BR 146 (Elektrolok)'],
    [TYPES[2], 'BR 101'],
  ])('labels %j as %j', (type, label) => expect(locoTypeLabel(type)).toBe(label));

  it('disables the unchosen types once two are chosen, and takes no third', async () => {
    const f = fakes();
    configure(f);
    const fixture = TestBed.createComponent(TrackRideLocoTypeSelectionComponent);
    await fixture.whenStable();
    const el = fixture.nativeElement as HTMLElement;
    const disabledOptions = () => [...el.querySelectorAll<HTMLIonSelectOptionElement>('ion-select-option')].filter((o) => o.disabled).map((o) => o.value);
    const choose = async (value: number[]) => {
      el.querySelector('ion-select')!.dispatchEvent(new CustomEvent('ionChange', { detail: { value } }));
      await fixture.whenStable();
    };
    await choose([146]);
    expect(disabledOptions()).toEqual([]);
    await choose([146, 101]);
    expect(disabledOptions()).toEqual([218]);
    await choose([146, 101, 218]);
    expect(fixture.componentInstance.value()).toEqual([146, 101]);
    await choose([101]);
    expect(disabledOptions()).toEqual([]);
  });
});

@Component({ selector: 'client-pages-track-ride-map', template: '' })
class MapStandIn {
  readonly location = input<unknown>();
  readonly trackPath = input<unknown>();
}

describe('formats with the German interface', () => {
  it.each([
    [12_340, 3_723_000, '12.34', '01:02´03'],
    [0, 0, '0.00', '00:00´00'],
    [1_234_567, 59_000, '1,234.57', '00:00´59'],
  ])('the drive view shows %d m and %d ms as %s and %s', async (metres, duration, distance, time) => {
    const f = fakes();
    f.rides.distance.set(metres);
    f.rides.duration.set(duration);
    configure(f, provideTestTexts('de'));
    TestBed.overrideComponent(TrackRideDriveModeComponent, { remove: { imports: [TrackRideMapComponent] }, add: { imports: [MapStandIn] } });
    const fixture = TestBed.createComponent(TrackRideDriveModeComponent);
    await fixture.whenStable();
    const el = fixture.nativeElement as HTMLElement;
    expect(el.querySelector('#track-ride-distance')!.textContent!.trim()).toBe(distance);
    expect(el.querySelector('#track-ride-duration')!.textContent!.trim()).toBe(time);
    expect(el.textContent).toContain('Distanz km');
  });

  it('greys the paused view', async () => {
    const f = fakes();
    f.rides.ridePaused.set(true);
    configure(f);
    TestBed.overrideComponent(TrackRideDriveModeComponent, { remove: { imports: [TrackRideMapComponent] }, add: { imports: [MapStandIn] } });
    const fixture = TestBed.createComponent(TrackRideDriveModeComponent);
    await fixture.whenStable();
    expect((fixture.nativeElement as HTMLElement).querySelector('#track-ride-drive')!.classList).toContain('paused');
  });

  it('the unfinished ride starts in the en-US medium form, in the pinned zone', async () => {
    TestBed.configureTestingModule({ providers: [provideTestTexts('de'), { provide: ModalController, useValue: {} }] });
    TestBed.inject(TranslocoService).setActiveLang('de');
    const fixture = TestBed.createComponent(TrackRideContinueRideComponent);
    const ride: Ride = {
      uid: 'r',
      trainNumber: '1',
      locoTypes: [],
      startTime: NOW,
      startStation: { identifier: 'AH', name: 'Hafen<b>kante</b>', lat: 0, lon: 0, time: NOW },
      distance: 0,
      startPause: [NOW],
      coordinates: [],
    };
    fixture.componentRef.setInput('ride', ride);
    await fixture.whenStable();
    const el = fixture.nativeElement as HTMLElement;
    // Europe/Berlin in summer: UTC+2; a narrow no-break space before AM, as en-US writes it.
    expect(el.querySelector('.continue-ride-info')!.textContent!.trim()).toBe('Gestartet am Jun 1, 2026, 10:00:00\u202fAM in Hafen<b>kante</b>');
    expect(el.querySelector('.continue-ride-info b')).toBeNull();
  });
});
