// Stand-ins: replaced when the documents subsystem lands. They hold no documents and are ready at once.
import { patchState, signalStore, withMethods, withState } from '@ngrx/signals';

export interface ConfirmationRequestStub {
  readonly fileUuid: string;
  readonly confirmationTimestamp?: number | string | null;
}

export const ConfirmationsStore = signalStore(
  { providedIn: 'root' },
  withState({
    initialized: true,
    confirmationsByFileUuid: new Map<string, ConfirmationRequestStub>() as ReadonlyMap<string, ConfirmationRequestStub>,
  }),
);

export const DossierStore = signalStore({ providedIn: 'root' }, withState({ initialized: true }));

export const FavoritesStore = signalStore(
  { providedIn: 'root' },
  withState({ initialized: true, favorites: [] as readonly string[] | undefined }),
);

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
