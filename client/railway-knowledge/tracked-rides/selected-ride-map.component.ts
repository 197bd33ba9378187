import { ChangeDetectionStrategy, Component, inject } from '@angular/core';

import { MapComponent } from '../../ui-components/map/map.component';
import { injectKnowledgeBaseLayer } from '../map/knowledge-base-layer';
import { TrackedRideMapService } from './tracked-ride-map.service';

@Component({
  selector: 'client-pages-railway-knowledge-selected-ride-map',
  imports: [MapComponent],
  template: `<tamorlink-ui-components-map class="with-dark-map ride-map" [baseLayer]="baseLayer()" [mapFeatureGroups]="map.selectedRideMapData()" [defaultStyle]="false" />`,
  styles: ':host { display: block; height: 100%; } .ride-map { display: block; height: 100%; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SelectedRideMapComponent {
  protected readonly map = inject(TrackedRideMapService);
  protected readonly baseLayer = injectKnowledgeBaseLayer();
}
