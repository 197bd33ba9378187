import { computed, effect, inject, untracked } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { TranslocoService } from '@jsverse/transloco';
import { patchState, signalStore, withComputed, withHooks, withMethods, withProps, withState } from '@ngrx/signals';
import { v4 as uuidv4 } from 'uuid';

import { ScopedKeyValueStorageService } from '../../core/storage/scoped-key-value-storage.service';
import { UserStorageKeys } from '../../core/storage/storage-keys';
import { withCallState } from '../../core/store/call-state.feature';
import { withCurrentUser } from '../../core/store/current-user.feature';
import { withLogger } from '../../core/store/logger.feature';
import { runProfileLoad } from '../../core/store/run-first-load';
import { ProfileRecords } from '../../core/user/profile-records';
import type { UserProfile } from '../../core/user/user-profile';
import { Dossier, storedDossiersSchema } from './dossier';

type DossierMap = ReadonlyMap<string, Dossier>;

/** A change of a copy of the folders; false when nothing changed and nothing is written. */
type Change = (folders: Map<string, Dossier>) => boolean;

/**
 * The user's work folders with their collected pages, kept on the device only. Writes run one
 * after another, each on the folders the previous one left.
 */
export const DossierStore = signalStore(
  { providedIn: 'root' },
  withCallState(),
  withLogger('DossierStore'),
  withCurrentUser(),
  withState({ dossierMap: undefined as DossierMap | undefined }),
  withProps((store) => {
    const texts = inject(TranslocoService);
    return { _records: new ProfileRecords(store._currentUserProfile), _lang: toSignal(texts.langChanges$, { initialValue: texts.getActiveLang() }) };
  }),
  withComputed((store) => ({
    dossiers: computed<readonly Dossier[]>(() => {
      const collator = new Intl.Collator(store._lang() || undefined);
      return [...(store.dossierMap()?.values() ?? [])].sort((a, b) => collator.compare(a.name, b.name));
    }),
  })),
  withMethods((store, storage = inject(ScopedKeyValueStorageService)) => {
    const read = async (profile: UserProfile): Promise<Map<string, Dossier>> => {
      const stored = storedDossiersSchema.parse((await storage.get<unknown>(UserStorageKeys.dossiers, profile)) ?? []);
      return new Map(stored.map((data) => [data.uid, new Dossier(data)]));
    };

    /** Runs the change on the chain; without a profile it logs and resolves (or rejects when `rejection`). */
    const write = (missingProfile: string, change: Change, rejection = false): Promise<void> => {
      const profile = store._currentUserProfile();
      if (!profile) {
        store._debug(missingProfile);
        return rejection ? Promise.reject(new Error(missingProfile)) : Promise.resolve();
      }
      return store._records
        .update(
          profile,
          { memory: () => new Map(store.dossierMap() ?? []), stored: () => read(profile) },
          async (folders) => {
            if (!change(folders)) return undefined;
            await storage.set(
              UserStorageKeys.dossiers,
              profile,
              [...folders.values()].map((folder) => folder.getDossierData()),
            );
            return folders;
          },
          (folders) => folders && patchState(store, { dossierMap: folders }),
        )
        .then(() => undefined);
    };
    /** Replaces the folder by a changed copy, so the shown one stays as it was until written. */
    const changeFolder = (folders: Map<string, Dossier>, uid: string, edit: (copy: Dossier) => boolean): boolean => {
      const folder = folders.get(uid);
      if (!folder) return false;
      const copy = new Dossier(folder.getDossierData());
      if (!edit(copy)) return false;
      folders.set(uid, copy);
      return true;
    };
    const holding = (fileUuid: string, pageIndex: number) =>
      [...(store.dossierMap()?.values() ?? [])].filter((folder) => folder.hasDossierItem(fileUuid, pageIndex));

    return {
      async addDossier(name: string): Promise<string> {
        const uid = uuidv4();
        await write(
          'No user profile, cannot add dossier.',
          (folders) => {
            folders.set(uid, new Dossier({ uid, name, createdAt: new Date(), dossierItems: [] }));
            return true;
          },
          true,
        );
        return uid;
      },
      editDossier(uid: string, name: string): Promise<void> {
        return write('No user profile, cannot rename dossier.', (folders) => {
          const folder = folders.get(uid);
          if (!folder) {
            store._debug(`Dossier with uid ${uid} not found, cannot rename.`);
            return false;
          }
          folders.set(uid, new Dossier({ ...folder.getDossierData(), name }));
          return true;
        });
      },
      removeDossier(uid: string): Promise<void> {
        return write('No user profile, cannot remove dossier.', (folders) => folders.delete(uid));
      },
      addDossierItem(dossierUid: string, fileUuid: string, pageIndex: number): Promise<void> {
        return write('No user profile, cannot add dossier item.', (folders) => {
          if (!folders.has(dossierUid)) {
            store._debug(`Dossier with uid ${dossierUid} not found, cannot add dossier item.`);
            return false;
          }
          return changeFolder(folders, dossierUid, (copy) =>
            copy.addDossierItem({ uid: uuidv4(), fileStorageEntryUuid: fileUuid, pageIndex, addedAt: new Date() }),
          );
        });
      },
      removeDossierItem(dossierUid: string, itemUid: string): Promise<void> {
        if (!store._currentUserProfile()) return Promise.resolve();
        return write('', (folders) => changeFolder(folders, dossierUid, (copy) => copy.removeDossierItem(itemUid)));
      },
      hasDossierItem(fileUuid: string, pageIndex: number): boolean {
        return holding(fileUuid, pageIndex).length > 0;
      },
      countDossierItem(fileUuid: string, pageIndex: number): number {
        return holding(fileUuid, pageIndex).length;
      },
      removeAllDossiers(): Promise<void> {
        return write('No user profile, cannot remove dossier.', (folders) => {
          folders.clear();
          return true;
        });
      },
      async _load(profile: UserProfile | null): Promise<void> {
        store._debug('Initializing DossierStore...');
        await runProfileLoad(
          store,
          store._records,
          profile,
          async () => ({ dossierMap: profile ? await read(profile) : undefined }),
          { state: 'Could not initialize DossierStore.', log: 'Could not initialize dossier store.' },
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
