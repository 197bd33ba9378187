import { computed, effect, inject, untracked } from '@angular/core';
import { patchState, signalStore, withHooks, withMethods, withProps, withState } from '@ngrx/signals';

import { withLogger } from '../../core/store/logger.feature';
import { UserStore } from '../../core/user/user.store';
import { RailwayAuthStore } from '../backend/railway-auth.store';
import { RailwayHttpService } from '../backend/railway-http.service';
import { UNEXPECTED_REPLY } from '../backend/railway-reply';
import { EMPTY_RAILWAY_USER, type RailwayUser, checkUserRights, toRailwayUser } from './railway-user';

interface RailwayUserState {
  currentUser: RailwayUser;
  selectedUser: RailwayUser;
}

/**
 * The backend's record of the signed-in crew member, fetched for every new session. Another
 * program user starts from the empty record, so no request carries the former user's id.
 */
export const RailwayUserStore = signalStore(
  { providedIn: 'root' },
  withLogger('RailwayUserStore'),
  withState<RailwayUserState>({ currentUser: EMPTY_RAILWAY_USER, selectedUser: EMPTY_RAILWAY_USER }),
  withProps(() => ({ _auth: inject(RailwayAuthStore), _http: inject(RailwayHttpService), _users: inject(UserStore), _fetches: { latest: 0 } })),
  withMethods((store) => ({
    checkUserRights,
    async _fetch(): Promise<void> {
      const fetch = ++store._fetches.latest;
      try {
        const user = toRailwayUser(await store._http.doPostRequest('railwayknowledge/getUserInformation'));
        if (!user) throw new Error(UNEXPECTED_REPLY);
        if (fetch === store._fetches.latest) patchState(store, { currentUser: user, selectedUser: user });
      } catch (error) {
        // The records stay; the next session tries again.
        store._warn('Could not load the railway-knowledge user', error instanceof Error ? error.message : String(error));
      }
    },
    _forget(): void {
      store._fetches.latest++;
      patchState(store, { currentUser: EMPTY_RAILWAY_USER, selectedUser: EMPTY_RAILWAY_USER });
    },
  })),
  withHooks({
    onInit(store) {
      const programUserId = computed(() => store._users.currentUser()?.id);
      let lastProgramUser: unknown = untracked(programUserId);
      effect(() => {
        const id = programUserId();
        if (id === lastProgramUser) return;
        lastProgramUser = id;
        untracked(() => store._forget());
      });
      effect(() => {
        const sessionId = store._auth.sessionId();
        if (sessionId) untracked(() => void store._fetch());
      });
    },
  }),
);
