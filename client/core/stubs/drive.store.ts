// Stand-in: replaced when drive mode lands. No drive work runs; the synchronisation's calls resolve at once without requests.
import { computed } from '@angular/core';
import { signalStore, withComputed, withMethods, withState } from '@ngrx/signals';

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
  withMethods(() => ({
    async syncLocoTypes(): Promise<void> {},
    async syncStations(): Promise<void> {},
  })),
);
