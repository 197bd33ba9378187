import { Signal, computed, effect, inject, untracked } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { NavigationEnd, NavigationStart, Router } from '@angular/router';
import { TranslocoService } from '@jsverse/transloco';
import { patchState, signalStore, withComputed, withHooks, withMethods, withProps, withState } from '@ngrx/signals';
import { filter } from 'rxjs';
import * as z from 'zod/mini';

import { ScopedKeyValueStorageService } from '../../core/storage/scoped-key-value-storage.service';
import { UserStorageKeys } from '../../core/storage/storage-keys';
import { abortableYield } from '../../core/store/abortable-yield';
import { withCallState } from '../../core/store/call-state.feature';
import { withCurrentUser } from '../../core/store/current-user.feature';
import { withLogger } from '../../core/store/logger.feature';
import { runProfileLoad } from '../../core/store/run-first-load';
import { ProfileRecords } from '../../core/user/profile-records';
import type { UserProfile } from '../../core/user/user-profile';
import { IdentityPagesStore } from '../../identity/identity-pages.store';
import { MenuGroup } from '../../identity/predefined-pages';
import { AlmanacStore } from '../catalogue/almanac.store';
import { FilesStore } from '../catalogue/files.store';
import { ConfirmationRequestHelper } from '../confirmations/confirmation-request.helper';
import { DossierStore } from '../dossiers/dossier.store';
import { FOLDER_PAGE_UIDS, type FileListEntry } from '../lists/file-list-entry';
import {
  type SearchContext,
  type SearchResult,
  type SearchableEntries,
  entriesBelow,
  normalizedTerm,
  sameResults,
  searchIn,
  searchable,
  withSearchTerm,
} from './search-entries';

const storedTermsSchema = z.array(z.string());
const readTerms = async (storage: ScopedKeyValueStorageService, profile: UserProfile) =>
  storedTermsSchema.parse((await storage.get<unknown>(UserStorageKeys.lastSearchTerms, profile)) ?? []);
const resultsKey = (term: string, context: string) => `${context}\n${term}`;

interface SearchState {
  visible: boolean;
  searchTerm: string;
  /** A `pageUid`; empty for all pages. */
  searchContext: string;
  lastSearchTerms: readonly string[];
  searchResults: readonly SearchResult[];
  /** The term and area the shown results are for. */
  _resultsFor: string;
  _computing: boolean;
}

/**
 * The search overlay's state, the results page by page, and the user's last search terms. Each
 * page's searchable files are prepared once per change of what they come from, so a keystroke
 * is one linear filter.
 */
export const SearchStore = signalStore(
  { providedIn: 'root' },
  withCallState(),
  withLogger('SearchStore'),
  withCurrentUser(),
  withState<SearchState>({
    visible: false,
    searchTerm: '',
    searchContext: '',
    lastSearchTerms: [],
    searchResults: [],
    _resultsFor: '',
    _computing: false,
  }),
  withProps((store) => {
    const texts = inject(TranslocoService);
    return {
      _records: new ProfileRecords(store._currentUserProfile),
      _pages: inject(IdentityPagesStore),
      _files: inject(FilesStore),
      _almanacs: inject(AlmanacStore),
      _dossiers: inject(DossierStore),
      _confirmations: inject(ConfirmationRequestHelper),
      _lang: toSignal(texts.langChanges$, { initialValue: texts.getActiveLang() }),
      _byContext: new Map<string, Signal<SearchableEntries>>(),
      _run: undefined as AbortController | undefined,
    };
  }),
  withComputed((store) => ({
    allSearchContexts: computed<readonly SearchContext[]>(() => {
      const pages = store._pages.pages();
      return [MenuGroup.View, MenuGroup.Receive].flatMap((group) =>
        pages.filter((page) => page.groupDefinition === group).map((page) => ({ key: page.pageUid, title: page.title })),
      );
    }),
  })),
  withComputed((store) => ({
    searchResultsLoading: computed(() => {
      const term = normalizedTerm(store.searchTerm(), store._lang());
      if (term === undefined) return false;
      if (store._computing() || !store._files.initialized() || !store._pages.initialized()) return true;
      return store._resultsFor() !== resultsKey(term, store.searchContext());
    }),
  })),
  withMethods((store) => {
    /** The entries of one page, before they are made searchable. */
    const entriesOf = (key: string): readonly FileListEntry[] => {
      const byParent = store._files.filesByParent();
      if (FOLDER_PAGE_UIDS.has(key)) {
        const pages = store._pages.folderPagesOf(key);
        return entriesBelow(byParent, pages.map((page) => page.config.almanacIdentifier ?? page.pageUid));
      }
      switch (key) {
        case 'dossiers': {
          const files = store._files.filesMap();
          return store._dossiers.dossiers().flatMap((dossier) =>
            dossier.dossierItems.flatMap((item) => {
              const file = files.get(item.fileStorageEntryUuid);
              return file ? [{ ...file, dossierItem: item, dossierUid: dossier.uid }] : [];
            }),
          );
        }
        case 'favorites':
          return store._files.remoteAndLocalFavoriteFiles();
        case 'sync-knowledge':
          return entriesBelow(byParent, store._almanacs.knowledgeAlmanacs().map((almanac) => almanac.identifier));
        case 'dailyla':
          return store._files.dailyLaFiles();
        case 'confirmations-page':
          return store._confirmations.filesWithConfirmationRequests();
        default: {
          const identifier = store._pages.getPageByUid(key)?.config.almanacIdentifier;
          return identifier ? entriesBelow(byParent, [identifier]) : [];
        }
      }
    };
    return {
      /** Prepared once per change of the page's sources, not per keystroke. */
      _searchableOf(key: string): SearchableEntries {
        let prepared = store._byContext.get(key);
        if (!prepared) {
          prepared = computed(() => searchable(entriesOf(key), store._lang()));
          store._byContext.set(key, prepared);
        }
        return prepared();
      },
    };
  }),
  withMethods((store, storage = inject(ScopedKeyValueStorageService)) => ({
    addSearchTerm(term: string): void {
      const profile = store._currentUserProfile();
      if (!profile) return;
      const lang = store._lang();
      // Shown at once; stored on the history as stored for the profile.
      patchState(store, { lastSearchTerms: withSearchTerm(store.lastSearchTerms(), term, lang) });
      store._records
        .update(
          profile,
          { memory: () => store.lastSearchTerms(), stored: () => readTerms(storage, profile) },
          async (history) => {
            const terms = withSearchTerm(history, term, lang);
            await storage.set(UserStorageKeys.lastSearchTerms, profile, terms);
            return terms;
          },
          (terms) => patchState(store, { lastSearchTerms: terms }),
        )
        .catch((error: unknown) => store._error('Could not store the last search terms.', error));
    },
    toggleVisibility(): void {
      if (store.visible()) patchState(store, { visible: false, searchTerm: '', searchContext: '' });
      else patchState(store, { visible: true });
    },
    setSearchTerm(searchTerm: string): void {
      patchState(store, { searchTerm });
    },
    setSearchContext(searchContext: string): void {
      patchState(store, { searchContext });
    },
    clearSearch(): void {
      patchState(store, { searchTerm: '', searchContext: '' });
    },
    closeAndClearSearch(): void {
      patchState(store, { visible: false, searchTerm: '', searchContext: '' });
    },
    showSearchForPage(pageUid: string, searchTerm = ''): void {
      patchState(store, { searchContext: pageUid, searchTerm, visible: true });
    },
    /** Runs after one turn of the event loop; a newer run cancels it. */
    async _compute(term: string, contexts: readonly { context: SearchContext; entries: SearchableEntries }[]): Promise<void> {
      store._run?.abort();
      const run = (store._run = new AbortController());
      const key = resultsKey(term, store.searchContext());
      patchState(store, { _computing: true });
      try {
        await abortableYield(run.signal);
      } catch {
        return;
      }
      const results = searchIn(contexts, term);
      if (!sameResults(results, store.searchResults())) patchState(store, { searchResults: results });
      patchState(store, { _resultsFor: key, _computing: false });
    },
    _cancel(): void {
      store._run?.abort();
      store._run = undefined;
      patchState(store, { _computing: false });
    },
    async _load(profile: UserProfile | null): Promise<void> {
      store._debug('Initializing SearchStore...');
      patchState(store, { lastSearchTerms: [] });
      await runProfileLoad(
        store,
        store._records,
        profile,
        async () => ({ lastSearchTerms: profile ? await readTerms(storage, profile) : [] }),
        { state: 'Could not initialize SearchStore.', log: 'Could not initialize SearchStore.' },
      );
    },
  })),
  withHooks({
    onInit(store) {
      effect(() => {
        const profile = store._currentUserProfile();
        untracked(() => void store._load(profile));
      });
      // Runs on the term, the area and everything the pages' entries come from, so that no
      // result points at an entry a synchronisation removed.
      effect(() => {
        const term = normalizedTerm(store.searchTerm(), store._lang());
        if (term === undefined) {
          untracked(() => {
            store._cancel();
            if (store.searchResults().length > 0) patchState(store, { searchResults: [] });
          });
          return;
        }
        if (!store._files.initialized() || !store._pages.initialized()) return;
        const all = store.allSearchContexts();
        const chosen = all.filter((context) => context.key === store.searchContext());
        const contexts = (chosen.length > 0 ? chosen : all).map((context) => ({ context, entries: store._searchableOf(context.key) }));
        untracked(() => void store._compute(term, contexts));
      });
      // A page may replace its address while the navigation that asked to keep the search is
      // still running, so the navigations are counted from their start.
      const router = inject(Router);
      const keeps = (url: string) => router.parseUrl(url).queryParamMap.get('clearSearch') === 'false';
      let started = false;
      let startedBefore = false;
      router.events.pipe(filter((event) => event instanceof NavigationStart || event instanceof NavigationEnd)).subscribe((event) => {
        if (event instanceof NavigationStart) {
          startedBefore = started;
          started = keeps(event.url);
        } else if (keeps(event.urlAfterRedirects) || startedBefore) {
          patchState(store, { visible: false });
        } else {
          patchState(store, { visible: false, searchTerm: '', searchContext: '' });
        }
      });
    },
  }),
);
