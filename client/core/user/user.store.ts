// Stand-in: replaced when users and profiles land. It keeps the current user in memory only.
import { computed } from '@angular/core';
import { patchState, signalStore, withComputed, withHooks, withMethods, withState } from '@ngrx/signals';

import { setInitialized, setLoaded, withCallState } from '../store/call-state.feature';
import { withLogger } from '../store/logger.feature';
import type { CustomerProfile, User } from '../user/user';
import { UserProfile, sameUserProfile } from '../user/user-profile';

interface UserState {
  currentUser: User | null;
  customerProfile: CustomerProfile | null;
}

export const UserStore = signalStore(
  { providedIn: 'root' },
  withCallState(),
  withLogger('UserStore'),
  withState<UserState>({ currentUser: null, customerProfile: null }),
  withComputed(({ currentUser, customerProfile }) => ({
    userProfile: computed<UserProfile | null>(
      () => {
        const user = currentUser();
        const customer = customerProfile();
        return user && customer ? { userId: user.id, customerId: customer.customerId } : null;
      },
      { equal: sameUserProfile },
    ),
    userLang: computed(() => currentUser()?.lang),
  })),
  withMethods((store) => ({
    async setUser(user: User | null): Promise<void> {
      patchState(store, { currentUser: user, customerProfile: null });
    },
    async setCustomerProfile(profile: CustomerProfile): Promise<void> {
      patchState(store, { customerProfile: profile });
    },
  })),
  withHooks({
    onInit(store) {
      patchState(store, { ...setLoaded(), ...setInitialized() });
    },
  }),
);
