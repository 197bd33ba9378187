import { type Signal, computed, inject } from '@angular/core';
import * as L from 'leaflet';

import { appEnvironment } from '../../core/platform/app-environment';
import { DarkModeService } from '../../core/window/dark-mode.service';

/** The railway tiles of every knowledge map: "transport", or "transport-dark" in the dark palette. */
export function knowledgeTileUrl(base: string, apiKey: string, dark: boolean): string {
  return `${base}/transport${dark ? '-dark' : ''}/{z}/{x}/{y}.png?apikey=${encodeURIComponent(apiKey)}`;
}

/** The base layer, made anew when the palette changes; call in an injection context. */
export function injectKnowledgeBaseLayer(): Signal<L.TileLayer> {
  const environment = inject(appEnvironment);
  const dark = inject(DarkModeService).darkModeActive;
  return computed(() =>
    L.tileLayer(knowledgeTileUrl(environment.railwayMapTileUrl, environment.railwayMapApiKey, dark()), { attribution: 'Open Railway Map' }),
  );
}
