import { EnvironmentProviders, provideAppInitializer } from '@angular/core';

import type { GeoStation } from '../../drive/drive.store';

/** The page global that the track-ride benchmark drives the station search and the ride map through. */
export const TRACK_RIDE_TEST_SEAM = '__tamorlinkTrackRide';

const WORDS = ['ah', 'ham', 'bahn', 'st', 'nord', 'ost', 'ber', 'ka'];
const SYLLABLES = ['ham', 'burg', 'ber', 'lin', 'nord', 'süd', 'ost', 'west', 'bahn', 'hof', 'kai', 'mühl', 'stadt', 'dorf', 'feld', 'bach'];

/** Stations with names and codes of the network's kind, in no order. */
function generatedStations(count: number): GeoStation[] {
  return Array.from({ length: count }, (_, i) => {
    const name = [SYLLABLES[i % 16], SYLLABLES[(i * 7 + 3) % 16], SYLLABLES[(i * 13 + 5) % 16]].join('');
    const code = `${name.slice(0, 2).toUpperCase()}${(i % 97).toString(36).toUpperCase()}`;
    return { uopId: i + 1, idCode: code, name: name[0].toUpperCase() + name.slice(1), lat: 47 + (i % 500) / 100, lon: 6 + (i % 900) / 100 };
  });
}

const nextFrames = () => new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve())));
const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function trackRideTestSeam() {
  return {
    /**
     * One keystroke's search over `count` stations (sorted once, as the station selection keeps
     * them) against a plain lower-case filter over the same list, each timed over `repeats` words.
     */
    async searchAgainstPlain(count: number, repeats: number) {
      const { enhanceStations, searchStations } = await import('../station-search');
      const stations = generatedStations(count);
      const enhanced = enhanceStations(stations);
      const timed = (work: (word: string) => unknown) => {
        const started = performance.now();
        let found = 0;
        for (let i = 0; i < repeats; i++) found += (work(WORDS[i % WORDS.length]) as unknown[]).length;
        return { ms: (performance.now() - started) / repeats, found };
      };
      const search = timed((word) => searchStations(enhanced, word));
      const plain = timed((word) => stations.filter((s) => `${s.idCode} ${s.name}`.toLowerCase().includes(word)));
      return { searchMs: search.ms, plainMs: plain.ms, found: search.found };
    },

    /**
     * A ride map in the page with a track of `count` positions; then `samples` new positions,
     * each timed over the layer update and the canvas work it causes (redraws, and the update
     * after the view's animated move).
     */
    async drawInto(count: number, samples: number) {
      const leaflet = await import('leaflet');
      // A script module of its own: the bundle may hand it over as the default export.
      const L = (leaflet as unknown as { default?: typeof leaflet }).default ?? leaflet;
      const { TrackRideMapLayerService } = await import('../track-ride-map-layer.service');
      const { guardCanvasRenderer, trackRideMapOptions } = await import('../track-ride-map.component');
      guardCanvasRenderer();
      const element = document.createElement('div');
      element.style.cssText = 'position: fixed; left: 0; top: 0; width: 600px; height: 400px; z-index: 100000;';
      document.body.appendChild(element);
      const renderer = L.canvas({ tolerance: 0 }) as L.Canvas & Record<'_redraw' | '_update' | '_updatePaths', () => void>;
      let spent = 0;
      for (const name of ['_redraw', '_update', '_updatePaths'] as const) {
        const original = renderer[name];
        renderer[name] = function (this: L.Canvas) {
          const started = performance.now();
          try {
            original.call(this);
          } finally {
            spent += performance.now() - started;
          }
        };
      }
      const map = L.map(element, { ...trackRideMapOptions(), renderer });
      const layers = new TrackRideMapLayerService();
      try {
        const point = (i: number) => ({ timestamp: i * 6000, latitude: 53 + i * 0.00027, longitude: 10 + Math.sin(i / 50) * 0.002, accuracy: 5 });
        const path = Array.from({ length: count }, (_, i) => point(i));
        layers.updateTrackPath(map, path);
        layers.updateCurrentLocation(map, path.at(-1)!);
        await pause(500);
        await nextFrames();
        let total = 0;
        for (let i = 0; i < samples; i++) {
          spent = 0;
          const next = point(count + i);
          path.push(next);
          const started = performance.now();
          layers.updateTrackPath(map, path.slice());
          layers.updateCurrentLocation(map, next);
          const sync = performance.now() - started;
          // The fit animates for a quarter of a second; the canvas catches up after it.
          await pause(350);
          await nextFrames();
          total += sync + spent;
        }
        if (layers.shownCount !== count + samples) throw new Error('a position was not drawn');
        return { drawMs: total / samples };
      } finally {
        layers.clear(map);
        map.remove();
        element.remove();
      }
    },
  };
}

/** Only a page driven by WebDriver gets the seam; a normal start has no such global. */
export function provideTrackRideTestSeam(): EnvironmentProviders {
  return provideAppInitializer(() => {
    if (globalThis.navigator?.webdriver !== true) return;
    Object.defineProperty(globalThis, TRACK_RIDE_TEST_SEAM, { value: trackRideTestSeam(), configurable: true });
  });
}
