import { ChangeDetectionStrategy, Component, inject, signal } from '@angular/core';
import { IonButton, IonContent, IonHeader } from '@ionic/angular/standalone';
import { TranslocoPipe } from '@jsverse/transloco';

import { PageHeaderComponent } from '../ui-components/page-header/page-header.component';
import { GeolocationService } from './geolocation.service';
import { TrackRideStandInComponent } from './track-ride-stand-in.component';

/** Track ride: the access view until location access is allowed, then the ride's own view. */
@Component({
  selector: 'client-pages-track-ride-page',
  imports: [IonButton, IonContent, IonHeader, PageHeaderComponent, TrackRideStandInComponent, TranslocoPipe],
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
        @let denied = geolocation.geolocationPermissionState() === 'denied';
        <div class="access-view">
          <p id="location-access-text">
            {{ (denied ? 'backgroundGeolocation.permission.denied' : 'backgroundGeolocation.permission.notDetermined') | transloco }}
          </p>
          @if (requestFailed()) {
            <p id="location-access-failed" role="alert">{{ 'backgroundGeolocation.permission.requestFailed' | transloco }}</p>
          }
          <ion-button id="location-access-button" [disabled]="requesting()" (click)="requestAccess()">
            {{ (denied ? 'backgroundGeolocation.permission.openSettings' : 'backgroundGeolocation.permission.requestPermission') | transloco }}
          </ion-button>
        </div>
      }
    </ion-content>
  `,
  styles: `
    .access-view {
      display: flex;
      flex-direction: column;
      align-items: flex-start;
      gap: 8px;
      max-width: 640px;
    }
  `,
  host: { class: 'ion-page' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TrackRidePage {
  protected readonly geolocation = inject(GeolocationService);
  protected readonly requesting = signal(false);
  protected readonly requestFailed = signal(false);

  async requestAccess(): Promise<void> {
    if (this.requesting()) return;
    this.requesting.set(true);
    this.requestFailed.set(false);
    try {
      await this.geolocation.requestGeolocationPermission();
    } catch {
      this.requestFailed.set(true);
    } finally {
      this.requesting.set(false);
    }
  }
}
