import { EnvironmentProviders, Injector, inject, provideAppInitializer } from '@angular/core';

import { FilesStore } from '../catalogue/files.store';
import { SearchStore } from '../search/search.store';

/** The page global that the search benchmark drives the real search store through. */
export const SEARCH_TEST_SEAM = '__tamorlinkSearch';

// A message turn: unlike nested timers it is not clamped to 4 ms.
const turn = () =>
  new Promise<void>((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });

function searchTestSeam(injector: Injector) {
  const search = () => injector.get(SearchStore);
  return {
    /**
     * Types the terms one after another. Per term: the time from `setSearchTerm` until the
     * results are there, and the time of a plain filter over the same entries (files whose
     * lower-cased name holds the term).
     */
    async keystrokes(terms: readonly string[]) {
      const store = search();
      const files = injector.get(FilesStore);
      await turn();
      const rows: { term: string; storeMs: number; plainMs: number; hits: number; plainHits: number; areas: string[] }[] = [];
      for (const term of terms) {
        const started = performance.now();
        store.setSearchTerm(term);
        while (store.searchResultsLoading()) await turn();
        const storeMs = performance.now() - started;

        const plainStarted = performance.now();
        const needle = term.trim().toLowerCase();
        const plain = needle.length < 3 ? [] : files.files().filter((entry) => entry.fileType !== 'dir' && (entry.name ?? '').toLowerCase().includes(needle));
        const plainMs = performance.now() - plainStarted;
        const hits = store.searchResults().reduce((sum, result) => sum + result.files.length, 0);
        const areas = store.searchResults().map((result) => `${result.context.key}: ${result.files.length}`);
        rows.push({ term, storeMs, plainMs, hits, plainHits: plain.length, areas });
      }
      store.closeAndClearSearch();
      return rows;
    },
    /** What the stores have loaded of the seed: files and search areas. */
    ready: () => ({ files: injector.get(FilesStore).files().length, contexts: search().allSearchContexts().length }),
  };
}

/** Only a page driven by WebDriver gets the seam; a normal start has no such global. */
export function provideSearchTestSeam(): EnvironmentProviders {
  return provideAppInitializer(() => {
    if (globalThis.navigator?.webdriver !== true) return;
    Object.defineProperty(globalThis, SEARCH_TEST_SEAM, { value: searchTestSeam(inject(Injector)), configurable: true });
  });
}
