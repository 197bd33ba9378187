import { ChangeDetectionStrategy, Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { ModalController, provideIonicAngular } from '../core/ionic/ionic';
import * as L from 'leaflet';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import { registerAppIcons } from '../core/icons/app-icons';
import { DriveStore, type GeoStation } from '../drive/drive.store';
import { scrollPast } from '../testing/scroll-past';
import { provideTextsAsKeys } from '../testing/texts-as-keys';
import type { Location } from './location';
import { enhanceStations } from './station-search';
import { type TrackPoint } from './track-ride-map-layer.service';
import { TrackRideMapComponent, guardCanvasRenderer, trackRideMapOptions } from './track-ride-map.component';
import { TrackRideSelectStationComponent } from './track-ride-select-station.component';
import { TrackRideService } from './track-ride.service';

beforeAll(() => registerAppIcons());
afterEach(() => {
  document.querySelectorAll('[ng-version], ng-component').forEach((element) => element.remove());
  TestBed.resetTestingModule();
});

const stations = (count: number): GeoStation[] =>
  Array.from({ length: count }, (_, i) => ({ uopId: i + 1, idCode: `S${String(i).padStart(4, '0')}`, name: `Station <b>${i}</b>`, lat: 50 + i / 10_000, lon: 10 }));

@Component({
  imports: [TrackRideSelectStationComponent],
  template: `<client-pages-track-ride-select-station titleKey="title" confirmKey="confirm" emptyListKey="empty" [nearestStations]="nearby()" />`,
  styles: ':host { display: flex; flex-direction: column; height: 600px; width: 480px; position: relative; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class SelectionHostComponent {
  readonly nearby = signal<readonly (GeoStation & { distance: number })[]>([]);
}

describe('the station selection', () => {
  async function render(all: GeoStation[]) {
    const dismiss = vi.fn(async () => true);
    TestBed.configureTestingModule({
      providers: [
        provideIonicAngular({ mode: 'md', animated: false }),
        provideTextsAsKeys(),
        { provide: ModalController, useValue: { dismiss } },
        { provide: DriveStore, useValue: {} },
        { provide: TrackRideService, useValue: { enhancedStations: signal(enhanceStations(all)) } },
      ],
    });
    const fixture = TestBed.createComponent(SelectionHostComponent);
    document.body.appendChild(fixture.nativeElement);
    await fixture.whenStable();
    const root = fixture.nativeElement as HTMLElement;
    const rows = () => root.querySelectorAll('.station-row').length;
    const content = () => root.querySelector('ion-content') as HTMLIonContentElement;
    const click = async (selector: string) => {
      root.querySelector<HTMLElement>(selector)!.click();
      await fixture.whenStable();
    };
    const type = async (word: string) => {
      root.querySelector('ion-searchbar')!.dispatchEvent(new CustomEvent('ionInput', { detail: { value: word } }));
      await fixture.whenStable();
    };
    return { fixture, root, rows, content, click, type, dismiss };
  }

  it('with 5,000 stations renders 50 rows, 50 more per scroll to the end, and 50 again for a new search', async () => {
    const { fixture, root, rows, content, click, type } = await render(stations(5_000));
    await click('.station-mode');
    await type('s0');
    expect(rows()).toBe(50);
    await scrollPast(content(), rows, 50);
    await fixture.whenStable();
    expect(rows()).toBe(100);
    await scrollPast(content(), rows, 100);
    expect(rows()).toBe(150);
    await type('s00');
    expect(rows()).toBe(50);
    // Station names with markup show as text.
    await type('station');
    expect(root.querySelector('.station-name b')).toBeNull();
    expect(root.querySelector('.station-name mark')?.textContent?.toLowerCase()).toBe('station');
  });

  it('preselects the nearest, warns on a confirm without a choice, and shows the empty text as markup', async () => {
    const all = stations(3);
    const { fixture, root, click, dismiss } = await render(all);
    expect(root.querySelector('.station-empty strong, .station-empty')?.innerHTML).toContain('empty');
    expect(root.querySelector('.station-confirm')).toBeNull();
    (fixture.componentInstance as SelectionHostComponent).nearby.set([
      { ...all[1], distance: 12.4 },
      { ...all[0], distance: 640 },
    ]);
    await fixture.whenStable();
    expect([...root.querySelectorAll('.station-row.selected .station-code')].map((e) => e.textContent)).toEqual(['S0001']);
    expect(root.querySelector('.station-distance')!.textContent).toBe('12 m');
    await click('.station-mode');
    await click('.station-confirm');
    expect(root.querySelector('.station-warning')!.textContent).toContain('trackRide.noStationSelected');
    expect(dismiss).not.toHaveBeenCalled();
    await click('.station-mode');
    await click('.station-confirm');
    expect(dismiss).not.toHaveBeenCalled();
    await click('.station-row');
    await click('.station-confirm');
    expect(dismiss).toHaveBeenCalledWith(expect.objectContaining({ uopId: 2 }), 'confirm');
  });
});

@Component({
  imports: [TrackRideMapComponent],
  template: `
    @if (shown()) {
      <div class="box"><client-pages-track-ride-map [mapOptions]="options" [location]="location()" [trackPath]="path()" /></div>
    }
  `,
  styles: '.box { width: 400px; height: 300px; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class MapHostComponent {
  readonly shown = signal(true);
  readonly options = trackRideMapOptions();
  readonly location = signal<Location | null>(null);
  readonly path = signal<readonly TrackPoint[]>([]);
}

describe('the ride map', () => {
  it('guards the canvas once, and a map destroyed with a redraw due throws nothing', async () => {
    guardCanvasRenderer();
    const redraw = (L.Canvas.prototype as unknown as { _redraw: unknown })._redraw;
    guardCanvasRenderer();
    expect((L.Canvas.prototype as unknown as { _redraw: unknown })._redraw).toBe(redraw);
    expect((L.Canvas.prototype as unknown as { __tamorLinkClearGuard?: boolean }).__tamorLinkClearGuard).toBe(true);

    const errors: unknown[] = [];
    const onError = (event: ErrorEvent) => errors.push(event.error);
    window.addEventListener('error', onError);
    TestBed.configureTestingModule({ providers: [provideTextsAsKeys()] });
    const fixture = TestBed.createComponent(MapHostComponent);
    document.body.appendChild(fixture.nativeElement);
    await fixture.whenStable();
    const root = fixture.nativeElement as HTMLElement;
    await expect.poll(() => root.querySelector('.leaflet-container')).not.toBeNull();
    const page = fixture.componentInstance;
    page.path.set(Array.from({ length: 30 }, (_, i) => ({ latitude: 53.5 + i * 0.0003, longitude: 10 })));
    page.location.set({ timestamp: 0, latitude: 53.509, longitude: 10, accuracy: 8 });
    await fixture.whenStable();
    await expect.poll(() => root.querySelector('.leaflet-container canvas')).not.toBeNull();
    // A redraw is due in the next frame and the fit animates; the map goes now.
    page.path.set([...page.path(), { latitude: 53.51, longitude: 10 }]);
    await fixture.whenStable();
    page.shown.set(false);
    await fixture.whenStable();
    await new Promise((resolve) => setTimeout(resolve, 600));
    window.removeEventListener('error', onError);
    expect(errors).toEqual([]);
    expect(root.querySelector('.leaflet-container')).toBeNull();
  });

  it('carries the dark-map class and has no controls or interaction', async () => {
    TestBed.configureTestingModule({ providers: [provideTextsAsKeys()] });
    const fixture = TestBed.createComponent(MapHostComponent);
    document.body.appendChild(fixture.nativeElement);
    await fixture.whenStable();
    const root = fixture.nativeElement as HTMLElement;
    await expect.poll(() => root.querySelector('.leaflet-container')).not.toBeNull();
    expect(root.querySelector('client-pages-track-ride-map')!.classList).toContain('with-dark-map');
    expect(root.querySelector('.leaflet-control-zoom, .leaflet-control-attribution')).toBeNull();
    const options = trackRideMapOptions();
    expect([options.dragging, options.keyboard, options.scrollWheelZoom, options.tapHold, options.touchZoom]).toEqual([false, false, false, false, false]);
  });
});
