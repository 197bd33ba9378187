// Stand-in: replaced when tracked rides land. No tracked ride is fetched; the list is empty and counts as loaded.
import { computed } from '@angular/core';
import { signalStore, withComputed, withMethods, withState } from '@ngrx/signals';

export const TrackedRideStore = signalStore(
  { providedIn: 'root' },
  withState({ trackedRides: [] as readonly unknown[] }),
  withComputed(() => ({ loaded: computed(() => true) })),
  withMethods(() => ({
    async reload(): Promise<void> {},
  })),
);
