import { effect, inject, untracked } from '@angular/core';
import { patchState, signalStore, withHooks, withMethods, withProps, withState } from '@ngrx/signals';
import * as z from 'zod/mini';

import { ScopedKeyValueStorageService } from '../../core/storage/scoped-key-value-storage.service';
import { UserStorageKeys } from '../../core/storage/storage-keys';
import { withCallState } from '../../core/store/call-state.feature';
import { withCurrentUser } from '../../core/store/current-user.feature';
import { withLogger } from '../../core/store/logger.feature';
import { runProfileLoad } from '../../core/store/run-first-load';
import { ProfileRecords } from '../../core/user/profile-records';
import type { UserProfile } from '../../core/user/user-profile';

const storedFavoritesSchema = z.array(z.string());

/**
 * The file entries the user marked as favourites, kept on the device only. Writes run one after
 * another, each on the list the previous one left, so two quick toggles both count.
 */
export const FavoritesStore = signalStore(
  { providedIn: 'root' },
  withCallState(),
  withLogger('FavoritesStore'),
  withCurrentUser(),
  withState({ favorites: undefined as readonly string[] | undefined }),
  withProps((store) => ({ _records: new ProfileRecords(store._currentUserProfile) })),
  withMethods((store, storage = inject(ScopedKeyValueStorageService)) => {
    const read = async (profile: UserProfile) =>
      storedFavoritesSchema.parse((await storage.get<unknown>(UserStorageKeys.favorites, profile)) ?? []);

    /** Applies the change to the profile's list as last written; a change of null writes nothing. */
    const write = (missingProfile: string, change: (list: readonly string[]) => readonly string[] | null): Promise<void> => {
      const profile = store._currentUserProfile();
      if (!profile) {
        store._debug(missingProfile);
        return Promise.reject(new Error(missingProfile));
      }
      return store._records
        .update(
          profile,
          { memory: () => store.favorites() ?? [], stored: () => read(profile) },
          async (list) => {
            const next = change(list);
            if (next) await storage.set(UserStorageKeys.favorites, profile, [...next]);
            return next;
          },
          (next) => next && patchState(store, { favorites: next }),
        )
        .then(() => undefined);
    };
    const adding = (uuid: string) => (list: readonly string[]) => (list.includes(uuid) ? null : [...list, uuid]);
    const removing = (uuid: string) => (list: readonly string[]) => list.filter((held) => held !== uuid);

    return {
      isFavorite(uuid: string): boolean {
        return store.favorites()?.includes(uuid) ?? false;
      },
      addFavorite(uuid: string): Promise<void> {
        return write('No user profile, cannot add favorite.', adding(uuid));
      },
      removeFavorite(uuid: string): Promise<void> {
        return write('No user profile, cannot remove favorite.', removing(uuid));
      },
      /** Decided when the write runs, on the list as it then is. */
      toggleFavorite(uuid: string): Promise<void> {
        return write('No user profile, cannot add favorite.', (list) => (list.includes(uuid) ? removing(uuid)(list) : adding(uuid)(list)));
      },
      removeAllFavorites(): Promise<void> {
        return write('No user profile, cannot remove all favorites.', () => []);
      },
      async _load(profile: UserProfile | null): Promise<void> {
        store._debug('Initializing FavoritesStore...');
        await runProfileLoad(
          store,
          store._records,
          profile,
          async () => ({ favorites: profile ? await read(profile) : undefined }),
          { state: 'Could not initialize FavoritesStore.', log: 'Could not initialize favorites store.' },
        );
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
