// Stand-in: replaced when drive mode lands. No drive work runs.
import { computed } from '@angular/core';
import { signalStore, withComputed, withState } from '@ngrx/signals';

export const DriveStore = signalStore(
  { providedIn: 'root' },
  withState({
    initialized: true,
    runningDigitalOrderQxb: false,
    runningDigitalOrderVelb: false,
    runningDriveAdvisory: false,
    rideRunning: false,
  }),
  withComputed((store) => ({
    runningDigitalOrder: computed(() => store.runningDigitalOrderQxb() || store.runningDigitalOrderVelb()),
  })),
);
