// Stand-in: replaced when the documents subsystem brings its search.
import { patchState, signalStore, withMethods, withState } from '@ngrx/signals';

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
