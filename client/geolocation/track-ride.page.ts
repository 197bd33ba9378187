import { ChangeDetectionStrategy, Component, DestroyRef, inject } from '@angular/core';
import { IonContent, IonHeader } from '@ionic/angular/standalone';
import type { ViewDidLeave, ViewWillEnter } from '@ionic/angular/standalone';
import { TranslocoPipe } from '@jsverse/transloco';

import { PageHeaderComponent } from '../ui-components/page-header/page-header.component';
import { GeolocationService } from './geolocation.service';
import { TrackRideAccessComponent } from './track-ride-access.component';
import { TrackRideStandInComponent } from './track-ride-stand-in.component';

const SUBSCRIPTION = 'trackRidePage';

/** Track ride: the access view until location access is allowed, then the ride's own view. */
@Component({
  selector: 'client-pages-track-ride-page',
  imports: [IonContent, IonHeader, PageHeaderComponent, TrackRideAccessComponent, TrackRideStandInComponent, TranslocoPipe],
  template: `
    <ion-header class="ion-no-border" [translucent]="true">
      <tamorlink-ui-components-page-header>
        <h2 id="track-ride-title">{{ 'trackRide.trackRide' | transloco }}</h2>
      </tamorlink-ui-components-page-header>
    </ion-header>
    <ion-content [fullscreen]="true" [scrollY]="false" class="ion-padding">
      @if (geolocation.geolocationServiceReady()) {
        <client-pages-track-ride-stand-in />
      } @else {
        <client-pages-track-ride-access />
      }
    </ion-content>
  `,
  host: { class: 'ion-page' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TrackRidePage implements ViewWillEnter, ViewDidLeave {
  protected readonly geolocation = inject(GeolocationService);

  constructor() {
    inject(DestroyRef).onDestroy(() => this.geolocation.unsubscribe(SUBSCRIPTION));
  }

  // The outlet may keep a page it left: the position line wants positions only while it shows.
  ionViewWillEnter(): void {
    this.geolocation.subscribe(SUBSCRIPTION);
  }

  ionViewDidLeave(): void {
    this.geolocation.unsubscribe(SUBSCRIPTION);
  }
}
