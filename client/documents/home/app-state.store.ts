import { effect, inject, untracked } from '@angular/core';
import { patchState, signalStore, withHooks, withMethods, withState } from '@ngrx/signals';

import { type UserProfile, sameUserProfile } from '../../core/user/user-profile';
import { UserStore } from '../../core/user/user.store';

/**
 * What the client remembers while it runs: the documents page opened last. Another user forgets
 * it; signing out and the same user signing in again keep it.
 */
export const AppStateStore = signalStore(
  { providedIn: 'root' },
  withState({ lastDocumentPath: undefined as string | undefined }),
  withMethods((store) => ({
    setLastDocumentPath(path: string): void {
      patchState(store, { lastDocumentPath: path });
    },
  })),
  withHooks({
    onInit(store) {
      const users = inject(UserStore);
      let previous: UserProfile | null = null;
      effect(() => {
        const profile = users.userProfile();
        untracked(() => {
          if (!profile) return;
          if (previous && !sameUserProfile(previous, profile)) patchState(store, { lastDocumentPath: undefined });
          previous = profile;
        });
      });
    },
  }),
);
