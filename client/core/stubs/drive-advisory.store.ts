// Stand-in: replaced when drive mode lands.
import { signalStore, withState } from '@ngrx/signals';

export const DriveAdvisoryStore = signalStore({ providedIn: 'root' }, withState({}));
