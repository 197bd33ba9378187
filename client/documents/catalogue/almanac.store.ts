import { computed, effect, inject, untracked } from '@angular/core';
import { patchState, signalStore, withComputed, withHooks, withMethods, withState } from '@ngrx/signals';

import { ScopedKeyValueStorageService } from '../../core/storage/scoped-key-value-storage.service';
import { UserStorageKeyOf, UserStorageKeys } from '../../core/storage/storage-keys';
import { setError, withCallState } from '../../core/store/call-state.feature';
import { withCurrentUser } from '../../core/store/current-user.feature';
import { withLogger } from '../../core/store/logger.feature';
import { runFirstLoad } from '../../core/store/run-first-load';
import { type UserProfile, sameUserProfile } from '../../core/user/user-profile';
import { TRAIN_SCHEDULES_KEY, almanacLookupKey } from '../../identity/almanac-path';
import type { AlmanacManifest } from './file-entry';
import { almanacIndexSchema, asManifest } from './stored-entries';

export interface KnowledgeAlmanac extends AlmanacManifest {
  readonly knowledgeName: string;
  readonly knowledgeGroupName: string;
}

interface AlmanacState {
  /** Undefined before the first load, null without a user. */
  almanacs: ReadonlyMap<string, AlmanacManifest> | null | undefined;
  almanacIdentifiers: ReadonlySet<string> | null | undefined;
}

const withTrailingSlash = (path: string) => (path.endsWith('/') ? path : `${path}/`);

function knowledgeNames(path: string): { knowledgeName: string; knowledgeGroupName: string } {
  const segments = path.replace(/^\/+|\/+$/g, '').split('/').filter(Boolean);
  return {
    knowledgeName: segments.at(-1) ?? 'Kenntnis',
    knowledgeGroupName: segments.length > 1 ? segments[segments.length - 2] : 'Kenntnisgruppe',
  };
}

/** The current user's almanac manifests: one stored key each, and an index of identifiers. */
export const AlmanacStore = signalStore(
  { providedIn: 'root' },
  withCallState(),
  withLogger('AlmanacStore'),
  withCurrentUser(),
  withState<AlmanacState>({ almanacs: undefined, almanacIdentifiers: undefined }),
  withComputed(({ almanacs }) => ({
    knowledgeAlmanacs: computed<KnowledgeAlmanac[]>(() =>
      [...(almanacs()?.values() ?? [])]
        .filter((almanac) => almanac.isKnowledgeAlmanac)
        .map((almanac) => ({ ...almanac, ...knowledgeNames(almanac.path) })),
    ),
    trainSchedulesAlmanac: computed(() =>
      [...(almanacs()?.values() ?? [])].find((almanac) => almanac.path.startsWith(TRAIN_SCHEDULES_KEY)),
    ),
  })),
  withMethods((store, storage = inject(ScopedKeyValueStorageService)) => {
    const fail = (text: string, error: unknown): never => {
      patchState(store, setError(text));
      store._error(text, error);
      throw new Error(text, { cause: error });
    };
    const requireProfile = (): UserProfile => {
      const profile = store._currentUserProfile();
      if (!profile) throw new Error('Missing user profile for Almanac persistence');
      return profile;
    };
    /** Stores the index, then shows both values if the profile is still current. */
    const commit = async (profile: UserProfile, identifiers: Set<string>, almanacs: Map<string, AlmanacManifest>) => {
      await storage.set(UserStorageKeys.almanacIdentifiers, profile, JSON.stringify([...identifiers]));
      if (sameUserProfile(store._currentUserProfile(), profile)) patchState(store, { almanacs, almanacIdentifiers: identifiers });
    };
    return {
      getAlmanacByPath(path: string): AlmanacManifest | undefined {
        const wanted = almanacLookupKey(path);
        return [...(store.almanacs()?.values() ?? [])].find((almanac) => almanacLookupKey(almanac.path) === wanted);
      },
      getAlmanacByIdentifier(identifier: string): AlmanacManifest | undefined {
        return store.almanacs()?.get(identifier);
      },
      async addAlmanac(manifest: AlmanacManifest): Promise<void> {
        const profile = requireProfile();
        try {
          const stored = { ...manifest, path: withTrailingSlash(manifest.path) };
          await storage.set(UserStorageKeyOf.almanac(stored.identifier), profile, stored);
          const identifiers = new Set(store.almanacIdentifiers() ?? []).add(stored.identifier);
          await commit(profile, identifiers, new Map(store.almanacs() ?? []).set(stored.identifier, stored));
        } catch (error) {
          fail(`Could not add Almanac with identifier ${manifest.identifier}`, error);
        }
      },
      async deleteAlmanac(identifier: string): Promise<void> {
        const profile = requireProfile();
        try {
          await storage.remove(UserStorageKeyOf.almanac(identifier), profile);
          const identifiers = new Set(store.almanacIdentifiers() ?? []);
          identifiers.delete(identifier);
          const almanacs = new Map(store.almanacs() ?? []);
          almanacs.delete(identifier);
          await commit(profile, identifiers, almanacs);
        } catch (error) {
          fail(`Could not delete with identifier ${identifier}`, error);
        }
      },
      async _load(profile: UserProfile | null): Promise<void> {
        await runFirstLoad(
          store,
          async () => {
            if (!profile) return { almanacs: null, almanacIdentifiers: null };
            const index = almanacIndexSchema.parse(JSON.parse((await storage.get<string>(UserStorageKeys.almanacIdentifiers, profile)) ?? '[]'));
            const almanacs = new Map<string, AlmanacManifest>();
            for (const identifier of index) {
              const stored = await storage.get<unknown>(UserStorageKeyOf.almanac(identifier), profile);
              if (stored === undefined || stored === null) continue;
              const manifest = asManifest(stored);
              almanacs.set(manifest.identifier, manifest);
            }
            // Another profile became current meanwhile: its own load shows its values.
            if (!sameUserProfile(store._currentUserProfile(), profile)) return {};
            return { almanacs, almanacIdentifiers: new Set(index) };
          },
          { state: 'Could not init Almanac store.', log: 'Could not init Almanac store.' },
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
