import { computed } from '@angular/core';
import { signalStoreFeature, withComputed, withState } from '@ngrx/signals';

export type CallState = 'initializing' | 'loading' | 'loaded' | { readonly error: unknown };

export interface CallStateSlice {
  callState: CallState;
  /** The store's first load has ended; never set back. */
  initialized: boolean;
}

export function withCallState() {
  return signalStoreFeature(
    withState<CallStateSlice>({ callState: 'initializing', initialized: false }),
    withComputed(({ callState }) => ({
      // A store that has not started its first load counts as loading already.
      loading: computed(() => callState() === 'initializing' || callState() === 'loading'),
      loaded: computed(() => callState() === 'loaded'),
      error: computed(() => {
        const state = callState();
        return typeof state === 'object' ? state.error : null;
      }),
    })),
  );
}

export function setInitializing(): Pick<CallStateSlice, 'callState'> {
  return { callState: 'initializing' };
}

export function setLoading(): Pick<CallStateSlice, 'callState'> {
  return { callState: 'loading' };
}

export function setLoaded(): Pick<CallStateSlice, 'callState'> {
  return { callState: 'loaded' };
}

export function setError(error: unknown): Pick<CallStateSlice, 'callState'> {
  return { callState: { error } };
}

export function setInitialized(): Pick<CallStateSlice, 'initialized'> {
  return { initialized: true };
}
