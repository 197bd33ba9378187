import { ChangeDetectionStrategy, Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import * as L from 'leaflet';
import { afterEach, describe, expect, it } from 'vitest';

import { MapComponent } from './map.component';
import { MapFeatureGroup, defaultMapOptions } from './map-layers';

/** A base layer that tells which map it is on; the map object is not offered otherwise. */
class ProbeLayer extends L.Layer {
  map: L.Map | null = null;
  override onAdd(map: L.Map): this {
    this.map = map;
    return this;
  }
  override onRemove(): this {
    this.map = null;
    return this;
  }
}

@Component({
  imports: [MapComponent],
  template: `
    <div class="box" [style.width.px]="width()" [style.height.px]="height()">
      @if (useDefaults()) {
        <tamorlink-ui-components-map [mapFeatureGroups]="groups()" />
      } @else {
        <tamorlink-ui-components-map [mapOptions]="options" [baseLayer]="base()" [mapFeatureGroups]="groups()" />
      }
    </div>
  `,
  styles: '.box { display: flex; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class MapPageComponent {
  readonly useDefaults = signal(false);
  readonly width = signal(400);
  readonly height = signal(300);
  // Without zoom animation the view changes at once, so a test can read it right away.
  options: L.MapOptions = { ...defaultMapOptions(), zoomAnimation: false };
  readonly base = signal<L.Layer>(new ProbeLayer());
  readonly groups = signal<readonly MapFeatureGroup[]>([]);
}

async function render(set: (page: MapPageComponent) => void = () => {}) {
  const fixture = TestBed.createComponent(MapPageComponent);
  set(fixture.componentInstance);
  document.body.appendChild(fixture.nativeElement);
  await fixture.whenStable();
  const page = fixture.componentInstance;
  const element = fixture.nativeElement as HTMLElement;
  // The map is made once its element has a size, which the browser reports after layout.
  if (page.width() > 0 && page.height() > 0) {
    await expect.poll(() => element.querySelector('.leaflet-container')).not.toBeNull();
    await fixture.whenStable();
  }
  const update = async (change: (page: MapPageComponent) => void) => {
    change(page);
    await fixture.whenStable();
  };
  return { fixture, page, element, map: () => (page.base() as ProbeLayer).map!, update };
}

const group = (points: L.LatLngTuple[], flags: Partial<MapFeatureGroup> = {}, className?: string): MapFeatureGroup => ({
  featureGroup: L.featureGroup(points.map((at) => (className ? L.circleMarker(at, { className }) : L.marker(at)))),
  bringToBack: false,
  useBounds: false,
  ...flags,
});

const HAMBURG: L.LatLngTuple = [53.55, 10.0];
const MUNICH: L.LatLngTuple = [48.14, 11.56];
const PARIS: L.LatLngTuple = [48.86, 2.35];
const MADRID: L.LatLngTuple = [40.42, -3.7];
const HELSINKI: L.LatLngTuple = [60.17, 24.94];
const VIENNA: L.LatLngTuple = [48.21, 16.37];

afterEach(() => document.querySelectorAll('ng-component').forEach((element) => element.remove()));

describe('MapComponent', () => {
  it('fills its container, clipped, and starts at the country view with the base layer', async () => {
    const { element, map } = await render();
    const box = element.querySelector('.box')!.getBoundingClientRect();
    const mapElement = element.querySelector<HTMLElement>('.map-element')!;
    const rect = mapElement.getBoundingClientRect();

    expect([rect.width, rect.height]).toEqual([box.width, box.height]);
    expect(getComputedStyle(mapElement).overflow).toBe('hidden');
    expect(mapElement.classList).toContain('leaflet-container');
    // The map library's stylesheet comes with the global styles.
    expect(getComputedStyle(mapElement.querySelector('.leaflet-pane')!).position).toBe('absolute');
    expect(element.querySelector('tamorlink-ui-components-map')!.classList).toContain('map');
    expect(map().getZoom()).toBe(6);
    expect(map().getCenter()).toMatchObject({ lat: 51.163361, lng: 10.447683 });
  });

  it('made while its container has no size, it waits for one and then fits the groups', async () => {
    const { element, map, update } = await render((page) => {
      page.height.set(0);
      page.groups.set([group([HAMBURG, MUNICH], { useBounds: true })]);
    });
    expect(element.querySelector('.leaflet-container')).toBeNull();

    await update((page) => page.height.set(300));
    await expect.poll(() => element.querySelector('.leaflet-container')).not.toBeNull();
    await update(() => {});

    expect(map().getSize()).toMatchObject({ x: 400, y: 300 });
    expect(map().getBounds().contains(L.latLngBounds([HAMBURG, MUNICH]))).toBe(true);
    expect(map().getZoom()).toBeGreaterThan(3);
  });

  it('follows the size of its container', async () => {
    const { map, update } = await render();

    await update((page) => page.width.set(600));

    await expect.poll(() => map().getSize().x).toBe(600);
  });

  it('by default shows tiles from the configured address and draws lines on a canvas', async () => {
    const { element } = await render((page) => {
      page.useDefaults.set(true);
      page.groups.set([group([HAMBURG, MUNICH], {}, 'station')]);
    });

    const tiles = [...element.querySelectorAll<HTMLImageElement>('img.leaflet-tile')].map((tile) => tile.src);
    expect(tiles.length).toBeGreaterThan(0);
    for (const src of tiles) expect(src).toMatch(/^https:\/\/tile-[abc]\.tamorlink\.test:8443\/\d+\/\d+\/\d+\.png$/);
    expect(element.querySelector('.leaflet-overlay-pane canvas')).not.toBeNull();
    expect(element.querySelector('.leaflet-overlay-pane svg')).toBeNull();
  });

  it('shows default markers with the images the client ships', async () => {
    const { element } = await render((page) => page.groups.set([group([HAMBURG])]));

    const icon = element.querySelector<HTMLImageElement>('img.leaflet-marker-icon')!;
    expect(new URL(icon.src).pathname).toMatch(/^\/assets\/img\/marker-icon(-2x)?-blue\.png$/);
    expect(new URL(element.querySelector<HTMLImageElement>('img.leaflet-marker-shadow')!.src).pathname).toBe(
      '/assets/img/marker-shadow.png',
    );
  });

  it.each([
    { name: 'two groups with useBounds: both in view', groups: () => [group([HAMBURG], { useBounds: true }), group([VIENNA], { useBounds: true })], inView: [HAMBURG, VIENNA], moved: true },
    { name: 'only the group with useBounds counts', groups: () => [group([HAMBURG, MUNICH], { useBounds: true }), group([MADRID, HELSINKI])], inView: [HAMBURG, MUNICH], outOfView: [MADRID, HELSINKI], moved: true },
    { name: 'an empty first group does not spoil the bounds', groups: () => [group([], { useBounds: true }), group([PARIS], { useBounds: true }), group([VIENNA], { useBounds: true })], inView: [PARIS, VIENNA], moved: true },
    { name: 'an empty group alone leaves the view', groups: () => [group([], { useBounds: true })], inView: [], moved: false },
    { name: 'groups without useBounds leave the view', groups: () => [group([PARIS]), group([VIENNA])], inView: [], moved: false },
  ])('$name', async ({ groups, inView, outOfView = [], moved }) => {
    const { map, update } = await render();
    const start = { zoom: map().getZoom(), center: map().getCenter() };

    await update((page) => page.groups.set(groups()));

    const view = map().getBounds();
    for (const at of inView) expect(view.contains(at), `${at} in view`).toBe(true);
    for (const at of outOfView) expect(view.contains(at), `${at} out of view`).toBe(false);
    const now = { zoom: map().getZoom(), center: map().getCenter() };
    expect(now.zoom !== start.zoom || !now.center.equals(start.center)).toBe(moved);
  });

  it.each([
    { name: 'a new list replaces the old', first: ['a'], then: ['b'], events: ['a remove', 'b add'] },
    { name: 'a group kept in the new list is added again after the removal', first: ['a', 'b'], then: ['b', 'c'], events: ['a remove', 'b remove', 'b add', 'c add'] },
    { name: 'an empty list removes every group', first: ['a', 'b'], then: [], events: ['a remove', 'b remove'] },
  ])('$name', async ({ first, then, events }) => {
    const seen: string[] = [];
    const groups = new Map(
      ['a', 'b', 'c'].map((name, index) => {
        const entry = group([[50 + index, 10]]);
        entry.featureGroup.on('add remove', (event) => seen.push(`${name} ${event.type}`));
        return [name, entry];
      }),
    );
    const pick = (names: string[]) => names.map((name) => groups.get(name)!);
    const { element, map, update } = await render((page) => page.groups.set(pick(first)));
    seen.length = 0;

    await update((page) => page.groups.set(pick(then)));

    expect(seen).toEqual(events);
    for (const [name, entry] of groups) expect(map().hasLayer(entry.featureGroup), name).toBe(then.includes(name));
    expect(element.querySelectorAll('.leaflet-marker-icon').length).toBe(then.length);
  });

  it('what the groups\' listeners read does not make the map redo its layers', async () => {
    const selected = signal('none');
    const seen: string[] = [];
    const entry = group([HAMBURG]);
    entry.featureGroup.on('add remove', (event) => seen.push(`${event.type} ${selected()}`));
    const { update } = await render((page) => page.groups.set([entry]));

    await update(() => selected.set('Hamburg'));

    expect(seen).toEqual(['add none']);
  });

  it('a new base layer replaces the old one', async () => {
    const { page, update } = await render();
    const old = page.base() as ProbeLayer;
    const map = old.map;

    await update((p) => p.base.set(new ProbeLayer()));

    expect(old.map).toBeNull();
    expect((page.base() as ProbeLayer).map).toBe(map);
  });

  it.each([
    { backs: [false, false], order: ['g0', 'g1'] },
    { backs: [false, true], order: ['g1', 'g0'] },
    { backs: [true, false], order: ['g0', 'g1'] },
    { backs: [true, true], order: ['g1', 'g0'] },
    { backs: [false, false, true], order: ['g2', 'g0', 'g1'] },
  ])('bringToBack $backs draws the groups in the order $order', async ({ backs, order }) => {
    // SVG paths show the drawing order in the document; the canvas keeps it to itself.
    const { element } = await render((page) => {
      page.options = { ...defaultMapOptions(), preferCanvas: false, renderer: L.svg() };
      page.groups.set(backs.map((bringToBack, index) => group([[50, 8 + index]], { bringToBack }, `g${index}`)));
    });

    const drawn = [...element.querySelectorAll('.leaflet-overlay-pane path')].map((path) => path.getAttribute('class')!.split(' ')[0]);
    expect(drawn).toEqual(order);
  });

  it('removes the map with the component', async () => {
    const { fixture, page, element } = await render((p) => p.groups.set([group([HAMBURG])]));
    const probe = page.base() as ProbeLayer;

    fixture.destroy();

    expect(probe.map).toBeNull();
    expect(element.querySelector('.leaflet-marker-icon')).toBeNull();
  });
});
