import { inject } from '@angular/core';
import { signalStoreFeature, withProps } from '@ngrx/signals';

import { UserStore } from '../user/user.store';

/**
 * Read access to the current user. Stores with per-user data load it keyed on
 * `_currentUserProfile`, so it reloads whenever another profile becomes current.
 */
export function withCurrentUser() {
  return signalStoreFeature(
    withProps(() => {
      const users = inject(UserStore);
      return { _currentUserProfile: users.userProfile, _currentUser: users.currentUser };
    }),
  );
}
