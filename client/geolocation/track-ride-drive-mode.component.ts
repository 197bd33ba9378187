import { DecimalPipe } from '@angular/common';
import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { TranslocoPipe } from '@jsverse/transloco';

import { DurationTimePipe } from '../core/pipes/duration-time.pipe';
import { GeolocationService } from './geolocation.service';
import { RideStore } from './ride.store';
import { TrackRideMapComponent } from './track-ride-map.component';

/** The running ride: the map with position and track, its duration and distance; grey while paused. */
@Component({
  selector: 'client-pages-track-ride-drive-mode',
  imports: [DecimalPipe, DurationTimePipe, TrackRideMapComponent, TranslocoPipe],
  template: `
    <div
      id="track-ride-drive"
      class="drive"
      [class.paused]="rides.ridePaused()"
      [attr.data-coordinates]="coordinateCount()"
      [attr.data-paused]="rides.ridePaused()"
    >
      <div class="drive-map">
        <client-pages-track-ride-map [location]="geolocation.currentGeolocation()" [trackPath]="trackPath()" />
      </div>
      <div class="drive-figures">
        <div class="figure">
          <span id="track-ride-duration" class="figure-value">{{ rides.duration() | durationTime }}</span>
          <span class="figure-label">{{ 'trackRide.duration' | transloco }}</span>
        </div>
        <div class="figure">
          <span id="track-ride-distance" class="figure-value">{{ rides.distance() / 1000 | number: '1.2-2' : 'en-US' }}</span>
          <span class="figure-label">{{ 'trackRide.distance' | transloco }}</span>
        </div>
      </div>
    </div>
  `,
  styles: `
    :host {
      display: block;
      height: 100%;
    }
    .drive {
      display: flex;
      flex-direction: column;
      height: 100%;
    }
    .drive.paused .drive-map,
    .drive.paused .drive-figures {
      filter: grayscale(1);
      opacity: 0.3;
    }
    .drive-map {
      height: 50%;
      padding: 16px;
      box-sizing: border-box;
    }
    .drive-figures {
      display: flex;
      justify-content: space-around;
      gap: 16px;
      padding: 16px;
    }
    .figure {
      display: flex;
      flex-direction: column;
      align-items: center;
    }
    .figure-value {
      font-size: 2rem;
      font-variant-numeric: tabular-nums;
    }
    .figure-label {
      color: var(--ion-color-medium);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TrackRideDriveModeComponent {
  protected readonly rides = inject(RideStore);
  protected readonly geolocation = inject(GeolocationService);
  // The ride's list grows in place: the map gets a list of its own each time.
  protected readonly trackPath = computed(() => this.rides.coordinates().slice());
  protected readonly coordinateCount = computed(() => this.trackPath().length);
}
