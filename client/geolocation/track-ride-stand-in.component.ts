// Stand-in: the track-ride page's ride controls, station selection, configuration and drive view replace this.
import { DatePipe, DecimalPipe } from '@angular/common';
import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { FormsModule } from '@angular/forms';
import { IonButton, IonInput } from '@ionic/angular/standalone';
import { TranslocoPipe } from '@jsverse/transloco';

import { DateService } from '../core/clock/date.service';
import { DurationTimePipe } from '../core/pipes/duration-time.pipe';
import { DriveStore, type GeoStation } from '../drive/drive.store';
import { GeolocationService } from './geolocation.service';
import type { Location } from './location';
import type { RideStation } from './ride';
import { haversineMeters } from './ride-filter';
import { RideStore } from './ride.store';
import { TrackRideService } from './track-ride.service';

/** The station nearest to the position; the first one without a position. */
export function nearestStation(stations: readonly GeoStation[], location: Location | null): GeoStation | undefined {
  if (!location) return stations[0];
  let best: { station: GeoStation; distance: number } | undefined;
  for (const station of stations) {
    const distance = haversineMeters(location.latitude, location.longitude, station.lat, station.lon);
    if (!best || distance < best.distance) best = { station, distance };
  }
  return best?.station;
}

const rideStation = (station: GeoStation): RideStation => ({
  identifier: station.idCode,
  name: station.name,
  lat: station.lat,
  lon: station.lon,
  time: Date.now(),
});

/** Start, pause and stop a ride at the nearest station, with the current position and what was stored and sent. */
@Component({
  selector: 'client-pages-track-ride-stand-in',
  imports: [DatePipe, DecimalPipe, DurationTimePipe, FormsModule, IonButton, IonInput, TranslocoPipe],
  template: `
    @let restored = rides.restoredRide();
    @let ride = rides.currentRide();
    <div class="controls">
      @if (restored) {
        <p id="track-ride-unfinished">
          {{ 'trackRide.unfinishedRideTitle' | transloco }}:
          {{ 'trackRide.unfinishedRideInfo' | transloco: { startDateTime: (restored.startTime | date: 'medium' : undefined : 'en-US'), startStation: restored.startStation.name } }}
        </p>
        <ion-button id="track-ride-continue-restored" [disabled]="pending()" (click)="continueRestored()">{{ 'trackRide.unfinishedRideContinueButton' | transloco }}</ion-button>
        <ion-button id="track-ride-end-restored" fill="clear" [disabled]="pending()" (click)="endRestored()">{{ 'trackRide.unfinishedRideEndButton' | transloco }}</ion-button>
      } @else if (ride) {
        <ion-button id="track-ride-stop" [disabled]="pending()" (click)="stop()">{{ 'trackRide.stop' | transloco }}</ion-button>
        <ion-button id="track-ride-pause" fill="outline" [disabled]="pending()" (click)="togglePause()">
          {{ (rides.ridePaused() ? 'trackRide.continue' : 'trackRide.pause') | transloco }}
        </ion-button>
      } @else {
        <ion-input
          id="track-ride-train-number"
          type="number"
          fill="outline"
          labelPlacement="floating"
          [label]="'trackRide.trainNumber' | transloco"
          [ngModel]="trainNumber()"
          (ngModelChange)="trainNumber.set($event)"
        />
        <ion-button id="track-ride-start" [disabled]="pending() || !trainNumber()" (click)="start()">{{ 'trackRide.start' | transloco }}</ion-button>
      }
    </div>
    @if (ride) {
      <p
        id="track-ride-status"
        [attr.data-coordinates]="ride.coordinates.length"
        [attr.data-synced-index]="ride.syncedCoordinateIndex ?? ''"
        [attr.data-start-synced]="ride.startStation.synced === true"
        [attr.data-paused]="rides.ridePaused()"
      >
        {{
          'trackRide.standInStatus'
            | transloco
              : {
                  duration: rides.duration() | durationTime,
                  distance: rides.distance() / 1000 | number: '1.2-2' : 'en-US',
                  count: ride.coordinates.length,
                  start: (ride.startStation.synced ? 'trackRide.standInYes' : 'trackRide.standInNo') | transloco,
                  synced: ride.syncedCoordinateIndex === undefined ? '–' : ride.syncedCoordinateIndex + 1,
                }
        }}
      </p>
    }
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
  styles: `
    .controls {
      display: flex;
      align-items: center;
      gap: 8px;
      flex-wrap: wrap;
    }
    ion-input {
      max-width: 200px;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TrackRideStandInComponent {
  protected readonly geolocation = inject(GeolocationService);
  protected readonly rides = inject(RideStore);
  private readonly drive = inject(DriveStore);
  private readonly dates = inject(DateService);
  protected readonly pending = signal(false);
  protected readonly trainNumber = signal<number | null>(null);

  protected readonly ageSeconds = computed(() => {
    const location = this.geolocation.lastGeolocation();
    return location ? Math.max(0, Math.round((this.dates.currentDate().getTime() - location.timestamp) / 1000)) : 0;
  });

  constructor() {
    inject(TrackRideService);
  }

  protected start(): Promise<void> {
    return this.whilePending(async () => {
      const trainNumber = this.trainNumber();
      if (!trainNumber) return;
      // A position newer than the click.
      const location = await this.geolocation.getCurrentGeolocation({ acceptCachedLocation: false });
      const station = nearestStation(this.drive.stations(), location);
      if (station) await this.rides.startRide(location, trainNumber, this.locoTypes(), rideStation(station));
    });
  }

  protected togglePause(): Promise<void> {
    return this.whilePending(async () => void (await this.rides.togglePauseRide()));
  }

  protected stop(): Promise<void> {
    return this.whilePending(() => this.stopAtNearest());
  }

  protected continueRestored(): Promise<void> {
    return this.whilePending(async () => this.rides.continueRestoredRide());
  }

  protected endRestored(): Promise<void> {
    return this.whilePending(async () => {
      this.rides.continueRestoredRide();
      await this.stopAtNearest();
    });
  }

  /** Without a picker here, the first of the user's locomotive types stands for the choice. */
  private locoTypes(): readonly (string | number)[] {
    const chosen = this.drive.selectedLocoTypes();
    return chosen.length > 0 ? chosen : this.drive.locoTypes().slice(0, 1).map((type) => type.id);
  }

  private async stopAtNearest(): Promise<void> {
    const station = nearestStation(this.drive.stations(), await this.geolocation.getCurrentGeolocation());
    if (station) await this.rides.stopRide(rideStation(station));
  }

  private async whilePending(action: () => Promise<void>): Promise<void> {
    if (this.pending()) return;
    this.pending.set(true);
    try {
      await action();
    } finally {
      this.pending.set(false);
    }
  }
}
