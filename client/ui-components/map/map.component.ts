import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterNextRender,
  effect,
  inject,
  input,
  signal,
  untracked,
  viewChild,
} from '@angular/core';
import * as L from 'leaflet';

import { appEnvironment } from '../../core/platform/app-environment';
import { MapFeatureGroup, defaultMapOptions, showLayers } from './map-layers';

// Leaflet would look for its marker images beside its own stylesheet; the client ships them here.
L.Icon.Default.imagePath = 'assets/img/';
L.Icon.Default.mergeOptions({
  iconUrl: 'marker-icon-blue.png',
  iconRetinaUrl: 'marker-icon-2x-blue.png',
  shadowUrl: 'marker-shadow.png',
});

/**
 * A map with one base layer and the page's feature groups. The map object stays inside: pages
 * reach it only through their layers (listeners on their groups keep working).
 */
@Component({
  selector: 'tamorlink-ui-components-map',
  template: '<div #mapElement class="map-element"></div>',
  // "map" lets the dark palette invert the tiles, unless the page adds "with-dark-map".
  host: { class: 'map' },
  styles: `
    :host {
      display: flex;
      width: 100%;
      height: 100%;
    }
    :host .map-element {
      width: 100%;
      height: 100%;
      flex: 1 1 100%;
      overflow: hidden;
      background: var(--ion-color-light, #f4f5f8);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class MapComponent {
  /** Read once, when the map is created. */
  readonly mapOptions = input<L.MapOptions>(defaultMapOptions());
  readonly baseLayer = input<L.Layer>(L.tileLayer(inject(appEnvironment).mapTileUrl));
  readonly mapFeatureGroups = input<readonly MapFeatureGroup[]>([]);
  /** Accepted for the pages that pass it; the map draws the same either way. */
  readonly defaultStyle = input(true);

  private readonly element = viewChild.required<ElementRef<HTMLElement>>('mapElement');
  private readonly readyMap = signal<L.Map | null>(null);

  constructor() {
    let created: L.Map | null = null;
    let sizes: ResizeObserver | null = null;
    afterNextRender(() => {
      const element = this.element().nativeElement;
      // A page may be laid out after its first rendering: a map made without a size fits its
      // groups into nothing. So it is made once the element has a size, and follows that size.
      sizes = new ResizeObserver(() => {
        if (created) {
          created.invalidateSize();
        } else if (element.clientWidth > 0 && element.clientHeight > 0) {
          const map = L.map(element, this.mapOptions());
          created = map;
          map.whenReady(() => this.readyMap.set(map));
        }
      });
      sizes.observe(element);
    });
    effect(() => {
      const [map, base, groups] = [this.readyMap(), this.baseLayer(), this.mapFeatureGroups()];
      // The pages' layer listeners run inside; what they read must not make the map start over.
      if (map) untracked(() => showLayers(map, base, groups));
    });
    inject(DestroyRef).onDestroy(() => {
      sizes?.disconnect();
      created?.remove();
    });
  }
}
