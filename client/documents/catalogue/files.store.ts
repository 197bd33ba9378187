import { computed, effect, inject, untracked } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { TranslocoService } from '@jsverse/transloco';
import { patchState, signalStore, withComputed, withHooks, withMethods, withProps, withState } from '@ngrx/signals';

import { DateService } from '../../core/clock/date.service';
import { ConfigurationStore } from '../../core/configuration/configuration.store';
import { ScopedKeyValueStorageService } from '../../core/storage/scoped-key-value-storage.service';
import { UserStorageKeys } from '../../core/storage/storage-keys';
import { setInitialized, setInitializing, setLoaded, withCallState } from '../../core/store/call-state.feature';
import { withCurrentUser } from '../../core/store/current-user.feature';
import { withLogger } from '../../core/store/logger.feature';
import { FavoritesStore } from '../favorites/favorites.store';
import { ProfileRecords } from '../../core/user/profile-records';
import { type UserProfile, sameUserProfile } from '../../core/user/user-profile';
import { IdentityPagesStore } from '../../identity/identity-pages.store';
import { IdentityStore } from '../../identity/identity.store';
import { dailyLaValidityTitles } from '../daily-la/daily-la-validity';
import { DocumentOwnershipTrackerService, ownershipScope } from '../ownership/document-ownership-tracker.service';
import { AlmanacStore } from './almanac.store';
import type { FileEntry } from './file-entry';
import { type Catalogue, ShownCatalogue } from './shown-catalogue';
import { asEntries, storedEntry } from './stored-entries';

interface FilesState {
  /** The stored entries of the current profile; undefined without one. */
  storedFiles: readonly FileEntry[] | undefined;
  /** The owned checksums when the running synchronisation started, with their scope. */
  frozen: { readonly scope: string | undefined; readonly owned: ReadonlySet<string> } | undefined;
  /** Checksums the user changed during the run: shown as they are now. */
  changedDuringRun: ReadonlySet<string>;
}

const EMPTY: ReadonlySet<string> = new Set();
const VALIDITY_TITLE = 'laFileValidity';

/** What the shown catalogue was last derived from. */
interface Derived {
  readonly stored: readonly FileEntry[];
  readonly scope: string | undefined;
  readonly frozen: FilesState['frozen'];
  readonly changed: ReadonlySet<string>;
  readonly cursor: number | undefined;
}

/**
 * The current user's file entries of all almanacs, each with whether its document is on the
 * device for this user, and the lists the pages show. While a synchronisation runs, the
 * availability stays as it was when the run started, except for what the user changed.
 */
export const FilesStore = signalStore(
  { providedIn: 'root' },
  withCallState(),
  withLogger('FilesStore'),
  withCurrentUser(),
  withState<FilesState>({ storedFiles: undefined, frozen: undefined, changedDuringRun: EMPTY }),
  withProps((store) => {
    const texts = inject(TranslocoService);
    return {
      _tracker: inject(DocumentOwnershipTrackerService),
      _configuration: inject(ConfigurationStore),
      _identity: inject(IdentityStore),
      _pages: inject(IdentityPagesStore),
      _almanacs: inject(AlmanacStore),
      _favorites: inject(FavoritesStore),
      _dates: inject(DateService),
      _lang: toSignal(texts.langChanges$, { initialValue: texts.getActiveLang() }),
      _records: new ProfileRecords(store._currentUserProfile),
      _catalogue: new ShownCatalogue(),
      _derived: { last: undefined as Derived | undefined },
    };
  }),
  withComputed((store) => {
    const scope = computed(() => {
      const profile = store._currentUserProfile();
      return profile ? ownershipScope(profile) : undefined;
    });
    // Availability changes are taken per checksum from the tracker's journal: a release or a
    // booking touches the entries of its checksum only, and during a run none at all unless the
    // user changed that checksum.
    const shown = computed<Catalogue>(() => {
      const stored = store.storedFiles() ?? [];
      const owner = scope();
      const cursor = store._tracker.changeCursor();
      const frozen = store._configuration.syncRunning() ? store.frozen() : undefined;
      const changed = store.changedDuringRun();
      const isAvailable = (checksum: string): boolean => {
        if (frozen && !changed.has(checksum)) return frozen.scope === owner && frozen.owned.has(checksum);
        return owner !== undefined && store._tracker.isOwned(checksum, owner);
      };
      const last = store._derived.last;
      store._derived.last = { stored, scope: owner, frozen, changed, cursor };
      const same = last && last.stored === stored && last.scope === owner && last.frozen === frozen;
      if (!same || last.cursor === undefined || cursor === undefined) return store._catalogue.rebuild(stored, isAvailable);
      const changes = store._tracker.changesSince(last.cursor).checksums;
      if (!changes) return store._catalogue.rebuild(stored, isAvailable);
      const touched = frozen ? changes.filter((checksum) => changed.has(checksum)) : [...changes];
      for (const checksum of changed) if (!last.changed.has(checksum)) touched.push(checksum);
      return store._catalogue.update(touched, isAvailable);
    });
    const files = computed(() => shown().files);
    const collator = computed(() => new Intl.Collator(store._lang() || undefined, { sensitivity: 'base' }));
    const sortedByName = (entries: readonly FileEntry[]) => [...entries].sort((a, b) => collator().compare(a.name, b.name));
    const remoteFavoriteFiles = computed(() => sortedByName(files().filter((entry) => entry.isRemoteFavorite)));
    const localFavoriteFiles = computed(() => {
      const favorites = new Set(store._favorites.favorites() ?? []);
      return sortedByName(files().filter((entry) => favorites.has(entry.uuid)));
    });
    return {
      files,
      // The catalogue updates its lookups in place: each change of it is passed on as a change.
      filesMap: computed<ReadonlyMap<string, FileEntry>>(() => shown().byUuid, { equal: () => false }),
      filesByParent: computed<ReadonlyMap<string, readonly FileEntry[]>>(() => shown().byParent, { equal: () => false }),
      importantDocuments: computed(() => {
        const path = store._identity.importantDocumentsPath();
        const almanac = path ? store._almanacs.getAlmanacByPath(path) : undefined;
        return almanac ? sortedByName(files().filter((entry) => entry.parentUuid === almanac.identifier)) : [];
      }),
      remoteFavoriteFiles,
      localFavoriteFiles,
      remoteAndLocalFavoriteFiles: computed(() => {
        const union = new Map([...remoteFavoriteFiles(), ...localFavoriteFiles()].map((entry) => [entry.uuid, entry]));
        return sortedByName([...union.values()]);
      }),
      dailyLaFiles: computed<readonly FileEntry[]>(() => {
        const identifier = store._pages.dailyLaAlmanacIdentifier();
        if (!identifier) return [];
        return dailyLaValidityTitles(identifier, files().filter((entry) => entry.isLaFile), store._dates.localToday());
      }),
    };
  }),
  withMethods((store, storage = inject(ScopedKeyValueStorageService)) => {
    /** Writes the changed list; the base is the profile's list as last written. */
    const write = (
      entries: readonly FileEntry[],
      strict: boolean,
      action: 'addFiles' | 'removeFiles',
      change: (byUuid: Map<string, FileEntry>, entry: FileEntry) => void,
    ): Promise<void> => {
      if (entries.length === 0) return Promise.resolve();
      const profile = store._currentUserProfile();
      if (!profile) {
        if (strict) return Promise.reject(new Error('Missing user profile or file collection'));
        store._error(`No user profile available, aborting ${action} request`);
        return Promise.resolve();
      }
      return store._records.update(
        profile,
        {
          memory: () => store.storedFiles() ?? [],
          stored: async () => asEntries((await storage.get<unknown>(UserStorageKeys.files, profile)) ?? []).map(storedEntry),
        },
        async (current) => {
          const byUuid = new Map(current.map((entry) => [entry.uuid, entry]));
          for (const entry of entries) change(byUuid, entry);
          const list = [...byUuid.values()];
          await storage.set(UserStorageKeys.files, profile, list);
          return list;
        },
        (list) => patchState(store, { storedFiles: list }),
      ).then(() => undefined);
    };
    return {
      /** Inserts or replaces entries by `uuid`. Fails without a user only when `strict`. */
      addOrUpdateFiles(entries: readonly FileEntry[], strict = false): Promise<void> {
        return write(entries, strict, 'addFiles', (byUuid, entry) => byUuid.set(entry.uuid, storedEntry(entry)));
      },
      /** Removes entries by `uuid`. Fails without a user only when `strict`. */
      removeFiles(entries: readonly FileEntry[], strict = false): Promise<void> {
        return write(entries, strict, 'removeFiles', (byUuid, entry) => byUuid.delete(entry.uuid));
      },
      getFileByUuid(uuid: string): FileEntry | undefined {
        return store.filesMap().get(uuid);
      },
      /**
       * During a synchronisation, shows the checksum's availability as it is now instead of as
       * it was when the run started: for changes the user made (a removal, a download on demand).
       */
      showChangedAvailability(checksum: string): void {
        if (!store._configuration.syncRunning()) return;
        patchState(store, { changedDuringRun: new Set(store.changedDuringRun()).add(checksum) });
      },
      async reloadStore(): Promise<void> {
        await this._load(store._currentUserProfile());
      },
      async _load(profile: UserProfile | null): Promise<void> {
        if (!profile) {
          patchState(store, { storedFiles: undefined, ...setInitialized() });
          return store._records.load(null, async () => false);
        }
        patchState(store, setInitializing());
        let loaded: readonly FileEntry[] | undefined;
        await store._records.load(profile, async () => {
          try {
            const list = asEntries((await storage.get<unknown>(UserStorageKeys.files, profile)) ?? []).map(storedEntry);
            if (!sameUserProfile(store._currentUserProfile(), profile)) return false;
            patchState(store, { storedFiles: list, ...setLoaded(), ...setInitialized() });
            loaded = list;
            return true;
          } catch (error) {
            store._error('Could not init Files store.', error);
            if (sameUserProfile(store._currentUserProfile(), profile)) patchState(store, { storedFiles: [], ...setInitialized() });
            return false;
          }
        });
        if (loaded) await this._repairValidityTitles(loaded);
      },
      /** Validity titles are for display; ones an older build stored are taken out again. */
      async _repairValidityTitles(list: readonly FileEntry[]): Promise<void> {
        const stale = list.filter((entry) => entry.title?.startsWith(VALIDITY_TITLE));
        if (stale.length === 0) return;
        await this.addOrUpdateFiles(stale.map(({ title: _title, ...entry }) => entry));
        store._info('Repaired daily la documents validity information in store.');
      },
    };
  }),
  withHooks({
    onInit(store) {
      effect(() => {
        const profile = store._currentUserProfile();
        untracked(() => void store._load(profile).catch(() => undefined));
      });
      // The availability at the start of a run, for as long as it runs.
      effect(() => {
        const running = store._configuration.syncRunning();
        untracked(() => {
          if (!running) patchState(store, { frozen: undefined, changedDuringRun: EMPTY });
          else if (!store.frozen()) {
            const profile = store._currentUserProfile();
            const scope = profile ? ownershipScope(profile) : undefined;
            patchState(store, { frozen: { scope, owned: scope === undefined ? EMPTY : store._tracker.ownedChecksums(scope) } });
          }
        });
      });
    },
  }),
);
