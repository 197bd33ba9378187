import { ChangeDetectionStrategy, Component } from '@angular/core';
import * as L from 'leaflet';

import { MapComponent } from '../../ui-components/map/map.component';
import { MapFeatureGroup } from '../../ui-components/map/map-layers';

const STATIONS: readonly [string, L.LatLngTuple][] = [
  ['Hamburg Hbf', [53.5529, 10.0067]],
  ['Berlin Hbf', [52.5251, 13.3694]],
  ['Köln Hbf', [50.9429, 6.9589]],
  ['München Hbf', [48.1402, 11.5586]],
];

/** The map with its default base layer, station markers to zoom to and a line behind them. */
@Component({
  selector: 'client-map-fixture-page',
  imports: [MapComponent],
  template: '<tamorlink-ui-components-map [mapFeatureGroups]="groups" />',
  host: { class: 'ion-page' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class MapFixturePage {
  readonly groups: readonly MapFeatureGroup[] = [
    {
      featureGroup: L.featureGroup(STATIONS.map(([name, at]) => L.marker(at, { title: name, alt: name }))),
      bringToBack: false,
      useBounds: true,
    },
    {
      featureGroup: L.featureGroup([L.polyline(STATIONS.map(([, at]) => at), { color: '#cf3c4f', weight: 4 })]),
      bringToBack: true,
      useBounds: false,
    },
  ];
}
