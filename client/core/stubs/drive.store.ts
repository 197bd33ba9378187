// Stand-in: replaced when drive mode lands. No drive work runs; the synchronisation's calls resolve at once without requests.
// Until then it holds a few stations along the demo track and one locomotive type for the ride.
import { computed, inject } from '@angular/core';
import { signalStore, withComputed, withMethods, withProps, withState } from '@ngrx/signals';

import { RideStore } from '../../geolocation/ride.store';

export interface LocoType {
  readonly id: number;
  readonly typeShort: string;
  readonly typeLong: string;
}

export interface GeoStation {
  readonly uopId: number;
  readonly idCode: string;
  readonly name: string;
  readonly lat: number;
  readonly lon: number;
}

const STATIONS: readonly GeoStation[] = [
  { uopId: 1, idCode: 'AH', name: 'Hafenkante', lat: 53.5511, lon: 9.9937 },
  { uopId: 2, idCode: 'AMW', name: 'Mühlenweg', lat: 53.5571, lon: 10.0125 },
  { uopId: 3, idCode: 'AWK', name: 'Wendekreis', lat: 53.5631, lon: 10.0312 },
];

const LOCO_TYPES: readonly LocoType[] = [{ id: 146, typeShort: 'BR 146', typeLong: 'Elektrolok' }];

export const DriveStore = signalStore(
  { providedIn: 'root' },
  withState({
    initialized: true,
    callState: 'loaded' as const,
    runningDigitalOrderQxb: false,
    runningDigitalOrderVelb: false,
    runningDriveAdvisory: false,
    stations: STATIONS,
    locoTypes: LOCO_TYPES,
    selectedLocoTypes: [LOCO_TYPES[0].id] as readonly number[],
  }),
  withProps(() => ({ _rides: inject(RideStore) })),
  withComputed((store) => ({
    rideRunning: store._rides.rideRunning,
    runningDigitalOrder: computed(() => store.runningDigitalOrderQxb() || store.runningDigitalOrderVelb()),
  })),
  withMethods(() => ({
    async syncLocoTypes(): Promise<void> {},
    async syncStations(): Promise<void> {},
    /** Called around each drag of a documents splitter; nothing of drive mode listens yet. */
    setSplitAreaDragging(_dragging: boolean): void {},
  })),
);
