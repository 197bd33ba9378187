// Stand-in page for the routes of subsystems that have not landed yet; each route table that
// shows it says which subsystem replaces it.
import { ChangeDetectionStrategy, Component } from '@angular/core';
import { IonContent, IonHeader } from '@ionic/angular/standalone';
import { TranslocoPipe } from '@jsverse/transloco';

import { PageHeaderComponent } from '../../ui-components/page-header/page-header.component';

@Component({
  selector: 'client-not-implemented-page',
  imports: [IonContent, IonHeader, PageHeaderComponent, TranslocoPipe],
  template: `
    <ion-header>
      <tamorlink-ui-components-page-header>
        <h2 id="placeholder-title">{{ 'notImplementedPage.title' | transloco }}</h2>
      </tamorlink-ui-components-page-header>
    </ion-header>
    <ion-content class="ion-padding">
      <p id="placeholder-message">{{ 'notImplementedPage.message' | transloco }}</p>
    </ion-content>
  `,
  host: { class: 'ion-page' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class NotImplementedPage {}
