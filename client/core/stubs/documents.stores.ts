// Stand-ins: replaced when the documents subsystem lands. They hold no documents and are ready at once.
import { patchState, signalStore, withMethods, withState } from '@ngrx/signals';

import { sameAlmanacPath } from '../../identity/almanac-path';

/** The parts of a file entry that the frame and the menu read. */
export interface FileEntryStub {
  readonly uuid: string;
  readonly parentUuid: string;
  readonly name: string;
  readonly title?: string;
  readonly fileType: string;
  readonly validFrom?: string;
  readonly validTo?: string;
}

export interface AlmanacManifestStub {
  readonly identifier: string;
  readonly version?: number;
  readonly path: string;
  readonly isKnowledgeAlmanac?: boolean;
}

export interface ConfirmationRequestStub {
  readonly fileUuid: string;
  readonly confirmationTimestamp?: number | string | null;
}

export const AlmanacStore = signalStore(
  { providedIn: 'root' },
  withState({ initialized: true, almanacs: [] as readonly AlmanacManifestStub[] }),
  withMethods((store) => ({
    getAlmanacByPath(path: string): AlmanacManifestStub | undefined {
      return store.almanacs().find((a) => sameAlmanacPath(a.path, path));
    },
    /** Test and demo seam until the synchronisation writes almanacs. */
    setAlmanacs(almanacs: readonly AlmanacManifestStub[]): void {
      patchState(store, { almanacs });
    },
  })),
);

export const FilesStore = signalStore(
  { providedIn: 'root' },
  withState({ initialized: true, dailyLaFiles: [] as readonly FileEntryStub[] }),
  withState({ filesMap: new Map<string, FileEntryStub>() as ReadonlyMap<string, FileEntryStub> }),
);

export const ConfirmationsStore = signalStore(
  { providedIn: 'root' },
  withState({
    initialized: true,
    confirmationsByFileUuid: new Map<string, ConfirmationRequestStub>() as ReadonlyMap<string, ConfirmationRequestStub>,
  }),
);

export const DossierStore = signalStore({ providedIn: 'root' }, withState({ initialized: true }));

export const FavoritesStore = signalStore({ providedIn: 'root' }, withState({ initialized: true }));

export const SearchStore = signalStore(
  { providedIn: 'root' },
  withState({ visible: false, searchTerm: '', context: '' }),
  withMethods((store) => ({
    toggleVisibility(): void {
      if (store.visible()) {
        patchState(store, { visible: false, searchTerm: '', context: '' });
      } else {
        patchState(store, { visible: true });
      }
    },
    clearSearch(): void {
      patchState(store, { searchTerm: '', context: '' });
    },
    closeAndClearSearch(): void {
      patchState(store, { visible: false, searchTerm: '', context: '' });
    },
  })),
);

export type DailyLaFolderStatus = 'ok' | 'warning' | 'danger';

/** Stand-in rating: no folder is in danger until the daily La validity lands. */
export function dailyLaFolderStatus(_files: readonly FileEntryStub[], _now: Date): DailyLaFolderStatus {
  return 'ok';
}
