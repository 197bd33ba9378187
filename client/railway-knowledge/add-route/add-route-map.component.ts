import { ChangeDetectionStrategy, Component, inject } from '@angular/core';

import { MapComponent } from '../../ui-components/map/map.component';
import { injectKnowledgeBaseLayer } from '../map/knowledge-base-layer';
import { AddRouteMapService } from './add-route-map.service';

@Component({
  selector: 'client-pages-railway-knowledge-add-route-knowledge-map',
  imports: [MapComponent],
  template: `<tamorlink-ui-components-map class="with-dark-map add-route-map" [baseLayer]="baseLayer()" [mapFeatureGroups]="map.mapFeatureGroups()" [defaultStyle]="false" />`,
  styles: ':host { display: block; height: 100%; } .add-route-map { display: block; height: 100%; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class AddRouteMapComponent {
  protected readonly map = inject(AddRouteMapService);
  protected readonly baseLayer = injectKnowledgeBaseLayer();
}
