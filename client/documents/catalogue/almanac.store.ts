import { computed, effect, inject, untracked } from '@angular/core';
import { patchState, signalStore, withComputed, withHooks, withMethods, withProps, withState } from '@ngrx/signals';

import { ScopedKeyValueStorageService } from '../../core/storage/scoped-key-value-storage.service';
import { UserStorageKeyOf, UserStorageKeys } from '../../core/storage/storage-keys';
import { setError, withCallState } from '../../core/store/call-state.feature';
import { withCurrentUser } from '../../core/store/current-user.feature';
import { withLogger } from '../../core/store/logger.feature';
import { runProfileLoad } from '../../core/store/run-first-load';
import { ProfileRecords } from '../../core/user/profile-records';
import type { UserProfile } from '../../core/user/user-profile';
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
  withProps((store) => ({ _records: new ProfileRecords(store._currentUserProfile) })),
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
    const readIndex = async (profile: UserProfile): Promise<string[]> =>
      almanacIndexSchema.parse(JSON.parse((await storage.get<string>(UserStorageKeys.almanacIdentifiers, profile)) ?? '[]'));
    /**
     * Changes the profile's manifest key, then its index. Only the index is read back: the
     * manifests in memory are needed only where memory is the base.
     */
    const change = (profile: UserProfile, key: () => Promise<void>, edit: (identifiers: Set<string>, almanacs: Map<string, AlmanacManifest>) => void) =>
      store._records.update(
        profile,
        {
          memory: () => ({ identifiers: new Set(store.almanacIdentifiers() ?? []), almanacs: new Map(store.almanacs() ?? []) }),
          stored: async () => ({ identifiers: new Set(await readIndex(profile)), almanacs: new Map<string, AlmanacManifest>() }),
        },
        async ({ identifiers, almanacs }) => {
          await key();
          edit(identifiers, almanacs);
          await storage.set(UserStorageKeys.almanacIdentifiers, profile, JSON.stringify([...identifiers]));
          return { identifiers, almanacs };
        },
        ({ identifiers, almanacs }) => patchState(store, { almanacs, almanacIdentifiers: identifiers }),
      );
    return {
      getAlmanacByPath(path: string): AlmanacManifest | undefined {
        const wanted = almanacLookupKey(path);
        return [...(store.almanacs()?.values() ?? [])].find((almanac) => almanacLookupKey(almanac.path) === wanted);
      },
      getAlmanacByIdentifier(identifier: string): AlmanacManifest | undefined {
        return store.almanacs()?.get(identifier);
      },
      /** Whether the manifests in memory are the current user's, loaded in full. */
      holdsCurrentUser(): boolean {
        return store._records.holdsCurrent();
      },
      async addAlmanac(manifest: AlmanacManifest): Promise<void> {
        const profile = requireProfile();
        const stored = { ...manifest, path: withTrailingSlash(manifest.path) };
        try {
          await change(
            profile,
            () => storage.set(UserStorageKeyOf.almanac(stored.identifier), profile, stored),
            (identifiers, almanacs) => {
              identifiers.add(stored.identifier);
              almanacs.set(stored.identifier, stored);
            },
          );
        } catch (error) {
          fail(`Could not add Almanac with identifier ${manifest.identifier}`, error);
        }
      },
      async deleteAlmanac(identifier: string): Promise<void> {
        const profile = requireProfile();
        try {
          await change(
            profile,
            () => storage.remove(UserStorageKeyOf.almanac(identifier), profile),
            (identifiers, almanacs) => {
              identifiers.delete(identifier);
              almanacs.delete(identifier);
            },
          );
        } catch (error) {
          fail(`Could not delete with identifier ${identifier}`, error);
        }
      },
      async _load(profile: UserProfile | null): Promise<void> {
        await runProfileLoad(
          store,
          store._records,
          profile,
          async () => {
            if (!profile) return { almanacs: null, almanacIdentifiers: null };
            const index = await readIndex(profile);
            const almanacs = new Map<string, AlmanacManifest>();
            for (const identifier of index) {
              const stored = await storage.get<unknown>(UserStorageKeyOf.almanac(identifier), profile);
              if (stored === undefined || stored === null) continue;
              const manifest = asManifest(stored);
              almanacs.set(manifest.identifier, manifest);
            }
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
