import { Injectable, Injector, effect, inject, untracked } from '@angular/core';

import { UserStore } from '../core/user/user.store';
import { sameUserProfile } from '../core/user/user-profile';
import { GeolocationService } from './geolocation.service';
import { RideStore } from './ride.store';

/**
 * A reload or a lost web process leaves the host's position stream running, so that a ride being
 * recorded loses no position: this page takes up the records when it continues the ride. Once the
 * current user's rides are read and none runs or waits to be continued, nobody will: a stream that
 * still runs is stopped then, once per page.
 */
@Injectable({ providedIn: 'root' })
export class UnclaimedStreamService {
  constructor() {
    const users = inject(UserStore);
    const rides = inject(RideStore);
    const injector = inject(Injector);
    const decision = effect(() => {
      const readFor = rides.ridesReadFor();
      // Before the stored user is read, the profile is null for a user who has rides too.
      if (!users.initialized() || readFor === undefined || !sameUserProfile(readFor, users.userProfile())) return;
      const rideToRecord = rides.rideRunning() || rides.restoredRide() !== undefined;
      decision.destroy();
      // The location service only now, and only when there is something to stop.
      if (!rideToRecord) untracked(() => void injector.get(GeolocationService).stopUnclaimedStream());
    });
  }
}
