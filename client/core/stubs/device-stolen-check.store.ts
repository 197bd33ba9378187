// Stand-in: replaced when synchronisation lands.
import { signalStore, withState } from '@ngrx/signals';

export const DeviceStolenCheckStore = signalStore({ providedIn: 'root' }, withState({}));
