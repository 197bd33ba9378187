import { patchState, WritableStateSource } from '@ngrx/signals';

import { CallStateSlice, setError, setInitialized, setInitializing, setLoaded } from './call-state.feature';
import type { ProfileRecords } from '../user/profile-records';
import type { UserProfile } from '../user/user-profile';
import type { StoreLogger } from './logger.feature';

export interface FirstLoadFailure {
  /** The error text the call state shows. */
  readonly state: string;
  /** The text of the error record. */
  readonly log: string;
}

/**
 * A store's first load (or a per-user store's load for a new profile): reads its data and
 * patches it in with the call state. A failed load still ends the first load (error call state,
 * `initialized` set), so the frame, which waits for `initialized`, does not wait for ever; the
 * failure is logged. A load that `stillWanted` disowns once the read ends (another user became
 * current meanwhile) patches nothing. Resolves true when the data was loaded and patched.
 */
export async function runFirstLoad<State extends object>(
  store: WritableStateSource<State & CallStateSlice> & Pick<StoreLogger, '_error'>,
  read: () => Promise<Partial<State>>,
  failure: FirstLoadFailure,
  stillWanted: () => boolean = () => true,
): Promise<boolean> {
  // The call-state members are part of every such store's state.
  const patch = (value: Partial<State> | Partial<CallStateSlice>) =>
    patchState(store, value as Partial<State & CallStateSlice>);
  patch(setInitializing());
  try {
    const data = await read();
    if (!stillWanted()) return false;
    patch({ ...data, ...setLoaded(), ...setInitialized() });
    return true;
  } catch (error) {
    if (!stillWanted()) return false;
    patch({ ...setError(failure.state), ...setInitialized() });
    store._error(failure.log, error);
    return false;
  }
}

/**
 * `runFirstLoad` of a per-user store for `profile`, in the order of the store's `records`: the
 * loading state shows at once, the read waits for the writes queued before it, and a profile
 * that is no longer current when it ends gets nothing patched.
 */
export function runProfileLoad<State extends object>(
  store: WritableStateSource<State & CallStateSlice> & Pick<StoreLogger, '_error'>,
  records: ProfileRecords,
  profile: UserProfile | null,
  read: () => Promise<Partial<State>>,
  failure: FirstLoadFailure,
): Promise<void> {
  patchState(store, setInitializing() as Partial<State & CallStateSlice>);
  return records.load(profile, () => runFirstLoad(store, read, failure, () => records.isCurrent(profile)));
}
