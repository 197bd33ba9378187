import { computed, effect, inject, untracked } from '@angular/core';
import { patchState, signalStore, withComputed, withHooks, withMethods, withState } from '@ngrx/signals';

import { ScopedKeyValueStorageService } from '../core/storage/scoped-key-value-storage.service';
import { UserStorageKeys } from '../core/storage/storage-keys';
import { withCurrentUser } from '../core/store/current-user.feature';
import { withLogger } from '../core/store/logger.feature';
import type { ProfileWrites } from '../core/user/profile-writes';
import { UserProfile, sameUserProfile } from '../core/user/user-profile';
import { TRAIN_SCHEDULES_KEY, isTrainSchedulesPath, normalizeAlmanacPath } from './almanac-path';
import { folderKind, normalizeTitle, resolvePlaceholders } from './identity-helpers';
import type {
  AssignedAlmanacIdentity,
  AssignedGroup,
  FolderIdentityPage,
  IdentityOptions,
  RemoteIdentity,
  RemoteIdentityStatus,
} from './identity.model';
import { PageType } from './predefined-pages';
import { readStoredIdentity } from './stored-identity';

/** The options as read: `preventDisplayStandby` is false unless the server says otherwise. */
export type ResolvedIdentityOptions = IdentityOptions & { readonly preventDisplayStandby: boolean };

interface IdentityState {
  /** True from the start of the first load on. */
  initialized: boolean;
  remoteIdentity: RemoteIdentity | undefined;
  remoteIdentityStatus: RemoteIdentityStatus | undefined;
}

const GROUP_OF_KIND: Record<ReturnType<typeof folderKind>, AssignedGroup> = {
  [PageType.ReceiveForMe]: 'me',
  [PageType.ReceiveForGroup]: 'group',
  [PageType.ReceiveForEveryone]: 'everyone',
};

export const IdentityStore = signalStore(
  { providedIn: 'root' },
  withLogger('IdentityStore'),
  withCurrentUser(),
  withState<IdentityState>({ initialized: false, remoteIdentity: undefined, remoteIdentityStatus: undefined }),
  withComputed(({ remoteIdentity, _currentUser }) => ({
    trainSchedulesKey: computed(() => TRAIN_SCHEDULES_KEY),
    options: computed<ResolvedIdentityOptions>(() => {
      const options = remoteIdentity()?.options ?? {};
      return { ...options, preventDisplayStandby: options.preventDisplayStandby ?? false };
    }),
    hasKnowledge: computed(() => (remoteIdentity()?.pages ?? []).some((page) => page.type === 'knowledge')),
    importantDocumentsPath: computed(() => {
      const user = _currentUser();
      return user ? resolvePlaceholders(remoteIdentity()?.options?.importantDocumentsPath, user) : undefined;
    }),
    dailyLaAlmanacPath: computed(() => {
      const page = (remoteIdentity()?.pages ?? []).find((p) => p.type === 'dailyla');
      return page?.config?.path;
    }),
    remoteFolderIdentityPages: computed<readonly FolderIdentityPage[]>(() => {
      const user = _currentUser();
      if (!user) return [];
      return (remoteIdentity()?.pages ?? [])
        .filter((page) => page.type === 'folder' && !isTrainSchedulesPath(page.config?.path, TRAIN_SCHEDULES_KEY))
        .map((page) => {
          const normalizedPath = normalizeAlmanacPath(resolvePlaceholders(page.config?.path, user));
          return normalizedPath ? { ...page, normalizedPath } : page;
        });
    }),
  })),
  withComputed(({ remoteFolderIdentityPages }) => ({
    assignedAlmanacIdentities: computed<ReadonlyMap<string, AssignedAlmanacIdentity>>(() => {
      const assigned = new Map<string, AssignedAlmanacIdentity>();
      for (const page of remoteFolderIdentityPages()) {
        if (!page.normalizedPath) continue;
        assigned.set(page.normalizedPath, { group: GROUP_OF_KIND[folderKind(page.config?.path)], title: normalizeTitle(page.title) });
      }
      return assigned;
    }),
  })),
  withMethods((store, storage = inject(ScopedKeyValueStorageService)) => {
    const stillCurrent = (profile: UserProfile) => sameUserProfile(store._currentUserProfile(), profile);
    return {
      async _load(profile: UserProfile | null): Promise<void> {
        patchState(store, { initialized: true });
        if (!profile) {
          patchState(store, { remoteIdentity: undefined, remoteIdentityStatus: 'resolved' });
          return;
        }
        patchState(store, { remoteIdentityStatus: store.remoteIdentity() ? 'reloading' : 'loading' });
        try {
          const value = await storage.get<unknown>(UserStorageKeys.remoteIdentity, profile);
          const stored = readStoredIdentity(value, (text) => store._warn(text));
          if (!stillCurrent(profile)) return;
          // Nothing stored yet keeps what is shown until the first synchronisation brings one.
          patchState(store, stored ? { remoteIdentity: stored, remoteIdentityStatus: 'resolved' } : { remoteIdentityStatus: 'resolved' });
        } catch (error) {
          if (!stillCurrent(profile)) return;
          patchState(store, { remoteIdentityStatus: 'error' });
          store._error('Could not load remote identity', error);
        }
      },

      /** Stores the identity for the user the writes are for; dropped once another profile is current. */
      async updateRemoteIdentity(identity: RemoteIdentity | null | undefined, writes: ProfileWrites): Promise<void> {
        const profile = writes.profile;
        try {
          if (!profile) throw new Error('No current user profile');
          if (!writes.allows('remote identity')) return;
          if (identity) await storage.set(UserStorageKeys.remoteIdentity, profile, identity);
          else await storage.remove(UserStorageKeys.remoteIdentity, profile);
        } catch (error) {
          store._error('Could not update remote identity', error);
          throw new Error('Could not update remote identity', { cause: error });
        }
        if (stillCurrent(profile)) patchState(store, { remoteIdentity: identity ?? undefined, remoteIdentityStatus: 'local' });
      },
    };
  }),
  withHooks({
    onInit(store) {
      effect(() => {
        const profile = store._currentUserProfile();
        untracked(() => void store._load(profile));
      });
    },
  }),
);
