// Stand-in: the track-ride page's ride controls, configuration and drive view replace this.
import { DecimalPipe } from '@angular/common';
import { ChangeDetectionStrategy, Component, DestroyRef, computed, inject } from '@angular/core';
import { TranslocoPipe } from '@jsverse/transloco';

import { DateService } from '../core/clock/date.service';
import { GeolocationService } from './geolocation.service';

const SUBSCRIPTION = 'trackRidePage';

/** The current position and how many arrived, while the page is open. */
@Component({
  selector: 'client-pages-track-ride-stand-in',
  imports: [DecimalPipe, TranslocoPipe],
  template: `
    @let location = geolocation.lastGeolocation();
    <p id="track-ride-position" [attr.data-count]="geolocation.receivedLocationCount()">
      @if (location) {
        {{
          'trackRide.positionLine'
            | transloco
              : {
                  latitude: location.latitude | number: '1.5-5' : 'en-US',
                  longitude: location.longitude | number: '1.5-5' : 'en-US',
                  accuracy: location.accuracy === null ? '–' : (location.accuracy | number: '1.0-1' : 'en-US'),
                  age: ageSeconds(),
                  count: geolocation.receivedLocationCount(),
                }
        }}
      } @else {
        {{ 'trackRide.waitingForPosition' | transloco }}
      }
    </p>
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TrackRideStandInComponent {
  protected readonly geolocation = inject(GeolocationService);
  private readonly dates = inject(DateService);

  protected readonly ageSeconds = computed(() => {
    const location = this.geolocation.lastGeolocation();
    return location ? Math.max(0, Math.round((this.dates.currentDate().getTime() - location.timestamp) / 1000)) : 0;
  });

  constructor() {
    this.geolocation.subscribe(SUBSCRIPTION);
    inject(DestroyRef).onDestroy(() => this.geolocation.unsubscribe(SUBSCRIPTION));
  }
}
