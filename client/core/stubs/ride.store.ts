// Stand-in: replaced when geolocation and ride tracking land.
import { signalStore, withState } from '@ngrx/signals';

export const RideStore = signalStore({ providedIn: 'root' }, withState({}));
