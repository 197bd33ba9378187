import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { Router } from '@angular/router';
import { IonButton } from '../../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { MapComponent } from '../../ui-components/map/map.component';
import { RailwayUserStore } from '../user/railway-user.store';
import { injectKnowledgeBaseLayer } from './knowledge-base-layer';
import { UserKnowledgeStore } from './user-knowledge.store';

/** The selected user's route knowledge as coloured lines over the railway tiles. */
@Component({
  selector: 'client-pages-railway-knowledge-user-knowledge-map',
  imports: [IonButton, MapComponent, TranslocoPipe],
  providers: [UserKnowledgeStore],
  template: `
    <div class="map-toolbar">
      <ion-button class="map-back" fill="outline" (click)="back()">{{ 'railwayKnowledge.back' | transloco }}</ion-button>
      <h2 class="map-title">{{ 'railwayKnowledge.currentRailwayknowlegeFrom' | transloco: { name: users.selectedUser().fullName } }}</h2>
    </div>
    <tamorlink-ui-components-map
      class="with-dark-map knowledge-map"
      [baseLayer]="baseLayer()"
      [mapFeatureGroups]="knowledge.selectedUserMapData()"
      [defaultStyle]="false"
    />
  `,
  styles: `
    :host {
      display: flex;
      flex-direction: column;
      height: 100%;
    }
    .map-toolbar {
      display: flex;
      align-items: center;
      gap: 2rem;
      padding: 0.5rem 1rem;
    }
    .map-title {
      margin: 0;
    }
    .knowledge-map {
      flex: 1 1 auto;
      min-height: 0;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class UserKnowledgeMapPage {
  private readonly router = inject(Router);
  protected readonly users = inject(RailwayUserStore);
  protected readonly knowledge = inject(UserKnowledgeStore);
  protected readonly baseLayer = injectKnowledgeBaseLayer();

  back(): void {
    void this.router.navigateByUrl('/railway-knowledge/route-knowledge', { replaceUrl: true });
  }
}
