import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { IonContent, IonHeader } from '../core/ionic/ionic';
import { TranslocoPipe } from '@jsverse/transloco';

import { DRIVE_PAGE_STYLES } from '../drive/drive-page-styles';
import { PageHeaderComponent } from '../ui-components/page-header/page-header.component';
import { GeolocationService } from './geolocation.service';
import { RideStore } from './ride.store';
import { TrackRideAccessComponent } from './track-ride-access.component';
import { TrackRideConfigModeComponent } from './track-ride-config-mode.component';
import { TrackRideDriveModeComponent } from './track-ride-drive-mode.component';
import { TrackRideHeaderControlsComponent } from './track-ride-header-controls.component';

/** Track ride: the access view until location access is allowed, then the ride controls with the configuration or the running ride. */
@Component({
  selector: 'client-pages-track-ride-page',
  imports: [
    IonContent,
    IonHeader,
    PageHeaderComponent,
    TrackRideAccessComponent,
    TrackRideConfigModeComponent,
    TrackRideDriveModeComponent,
    TrackRideHeaderControlsComponent,
    TranslocoPipe,
  ],
  template: `
    <ion-header class="ion-no-border" [translucent]="true">
      <tamorlink-ui-components-page-header>
        @if (!geolocation.geolocationServiceReady()) {
          <h2 id="track-ride-title">{{ 'trackRide.trackRide' | transloco }}</h2>
        }
      </tamorlink-ui-components-page-header>
    </ion-header>
    <ion-content [fullscreen]="true" [scrollY]="false">
      @if (geolocation.geolocationServiceReady()) {
        <div class="column">
          <client-pages-track-ride-header-controls />
          @if (rides.rideRunning()) {
            <client-pages-track-ride-drive-mode />
          } @else {
            <client-pages-track-ride-config-mode />
          }
        </div>
      } @else {
        <div class="ion-padding">
          <client-pages-track-ride-access />
        </div>
      }
    </ion-content>
  `,
  styles: [DRIVE_PAGE_STYLES],
  host: { class: 'ion-page' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TrackRidePage {
  protected readonly geolocation = inject(GeolocationService);
  protected readonly rides = inject(RideStore);
}
