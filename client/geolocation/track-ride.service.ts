import { Injectable, effect, inject } from '@angular/core';

import { GeolocationService } from './geolocation.service';
import { RideStore } from './ride.store';

const SUBSCRIPTION = 'trackRideService';

/**
 * Feeds the running ride: while it runs unpaused, every position goes to the ride and is awaited,
 * so a position the ride could not store comes again; the host's stream runs exactly then.
 * Lives from the first time the track-ride page shows its ride controls to the end of the client.
 */
@Injectable({ providedIn: 'root' })
export class TrackRideService {
  private readonly rides = inject(RideStore);
  private readonly geolocation = inject(GeolocationService);

  constructor() {
    this.geolocation.addLocationUpdateListener(async (location) => {
      if (this.rides.rideRunning() && !this.rides.ridePaused()) await this.rides.addLocation(location);
    });
    effect(() => this.geolocation.setSubscription(SUBSCRIPTION, this.rides.rideRunning() && !this.rides.ridePaused()));
  }
}
