import { ChangeDetectionStrategy, Component, DestroyRef, ElementRef, afterNextRender, effect, inject, input, signal, untracked, viewChild } from '@angular/core';
import * as L from 'leaflet';

import { injectKnowledgeBaseLayer } from '../railway-knowledge/map/knowledge-base-layer';
import { defaultMapOptions } from '../ui-components/map/map-layers';
import type { Location } from './location';
import { type TrackPoint, TrackRideMapLayerService } from './track-ride-map-layer.service';

/** A map that only follows the position: no dragging, zooming or keys. */
export function trackRideMapOptions(userAgent?: string): L.MapOptions {
  return {
    ...defaultMapOptions(userAgent),
    attributionControl: false,
    zoomControl: false,
    dragging: false,
    keyboard: false,
    scrollWheelZoom: false,
    tapHold: false,
    touchZoom: false,
    doubleClickZoom: false,
    boxZoom: false,
  };
}

type GuardedCanvas = L.Canvas & { _redraw(): void; _clear(): void; _ctx?: CanvasRenderingContext2D; _redrawRequest?: number | null };

/**
 * A map removed while its canvas still had a redraw due would draw into a context that is gone:
 * the canvas's redraw and clear do nothing then. Wrapped once per application.
 */
export function guardCanvasRenderer(): void {
  const prototype = L.Canvas.prototype as unknown as GuardedCanvas & { __tamorLinkClearGuard?: true };
  if (prototype.__tamorLinkClearGuard) return;
  const { _redraw: redraw, _clear: clear } = prototype;
  prototype._redraw = function (this: GuardedCanvas) {
    if (this._ctx) redraw.call(this);
  };
  prototype._clear = function (this: GuardedCanvas) {
    if (this._ctx) clear.call(this);
  };
  Object.defineProperty(prototype, '__tamorLinkClearGuard', { value: true });
}

/** The running ride's map: the railway tiles, the position with its accuracy and the recorded track. */
@Component({
  selector: 'client-pages-track-ride-map',
  providers: [TrackRideMapLayerService],
  template: '<div #mapElement class="track-ride-map-element"></div>',
  // Dark tiles of their own in the dark palette, not inverted ones.
  host: { class: 'map with-dark-map' },
  styles: `
    :host {
      display: block;
      width: 100%;
      height: 100%;
    }
    .track-ride-map-element {
      width: 100%;
      height: 100%;
      background: var(--ion-color-light, #f4f5f8);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TrackRideMapComponent {
  /** Read once, when the map is made. */
  readonly mapOptions = input<L.MapOptions>(trackRideMapOptions());
  readonly location = input<Location | null | undefined>(null);
  readonly trackPath = input<readonly TrackPoint[] | null | undefined>(null);

  private readonly layers = inject(TrackRideMapLayerService);
  private readonly baseLayer = injectKnowledgeBaseLayer();
  private readonly element = viewChild.required<ElementRef<HTMLElement>>('mapElement');
  private readonly readyMap = signal<L.Map | null>(null);

  constructor() {
    let created: L.Map | null = null;
    afterNextRender(() => {
      guardCanvasRenderer();
      const map = L.map(this.element().nativeElement, this.mapOptions());
      created = map;
      map.whenReady(() => {
        if (created === map) this.readyMap.set(map);
      });
    });
    effect((onCleanup) => {
      const [map, base] = [this.readyMap(), this.baseLayer()];
      if (!map) return;
      map.addLayer(base);
      onCleanup(() => map.removeLayer(base));
    });
    effect(() => {
      const [map, path] = [this.readyMap(), this.trackPath()];
      if (map) untracked(() => this.layers.updateTrackPath(map, path));
    });
    effect(() => {
      const [map, location] = [this.readyMap(), this.location()];
      if (map) untracked(() => this.layers.updateCurrentLocation(map, location));
    });
    inject(DestroyRef).onDestroy(() => {
      const map = created;
      created = null;
      this.readyMap.set(null);
      if (!map) return;
      const renderer = map.options.renderer as GuardedCanvas | undefined;
      if (renderer?._redrawRequest) L.Util.cancelAnimFrame(renderer._redrawRequest);
      this.layers.clear(map);
      map.remove();
    });
  }

  /** How many positions the track line shows (for the page's tests and benchmark). */
  get shownTrackPoints(): number {
    return this.layers.shownCount;
  }
}
