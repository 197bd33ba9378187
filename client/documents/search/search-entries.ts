import type { FileEntry } from '../catalogue/file-entry';
import { type FileListEntry, isFolder } from '../lists/file-list-entry';

export const MIN_TERM_LENGTH = 3;
export const HISTORY_LENGTH = 10;

/** A page's files as a keystroke filters them: in path order, with their lower-cased names. */
export interface SearchableEntries {
  readonly files: readonly FileListEntry[];
  readonly names: readonly string[];
}

export interface SearchContext {
  /** The page's `pageUid`. */
  readonly key: string;
  readonly title: { readonly de: string; readonly en: string };
}

export interface SearchResult {
  readonly context: SearchContext;
  readonly files: readonly FileListEntry[];
}

/**
 * Every entry below the given almanacs. Catalogues are server data: a folder cycle or a repeated
 * uuid visits each folder once.
 */
export function entriesBelow(
  filesByParent: ReadonlyMap<string, readonly FileEntry[]>,
  almanacIdentifiers: readonly string[],
): FileEntry[] {
  const found: FileEntry[] = [];
  const stack = [...almanacIdentifiers];
  const visited = new Set<string>(stack);
  for (let parent = stack.pop(); parent !== undefined; parent = stack.pop()) {
    for (const entry of filesByParent.get(parent) ?? []) {
      found.push(entry);
      if (isFolder(entry) && !visited.has(entry.uuid)) {
        visited.add(entry.uuid);
        stack.push(entry.uuid);
      }
    }
  }
  return found;
}

/** The files (no folders) sorted by path with the locale's comparison, names lower-cased. */
export function searchable(entries: readonly FileListEntry[], lang: string): SearchableEntries {
  const collator = new Intl.Collator(lang || undefined);
  const files = entries.filter((entry) => !isFolder(entry));
  // Sorted once here, so that filtering keeps the order: Array.prototype.sort is stable.
  files.sort((a, b) => collator.compare(a.path ?? '', b.path ?? ''));
  return { files, names: files.map((entry) => (entry.name ?? '').toLocaleLowerCase(lang || undefined)) };
}

/** The search term as compared, or nothing when it is too short to search. */
export function normalizedTerm(term: string, lang: string): string | undefined {
  const trimmed = term.trim().toLocaleLowerCase(lang || undefined);
  return trimmed.length >= MIN_TERM_LENGTH ? trimmed : undefined;
}

/** One linear pass per page. */
export function searchIn(contexts: readonly { context: SearchContext; entries: SearchableEntries }[], term: string): SearchResult[] {
  const results: SearchResult[] = [];
  for (const { context, entries } of contexts) {
    const files: FileListEntry[] = [];
    const { names } = entries;
    for (let i = 0; i < names.length; i++) if (names[i].includes(term)) files.push(entries.files[i]);
    if (files.length > 0) results.push({ context, files });
  }
  return results;
}

/**
 * Equal in content. Different counts settle it at once, the same entries in the same order too;
 * only copies of the same entries are compared as JSON.
 */
export function sameResults(a: readonly SearchResult[], b: readonly SearchResult[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  if (a.some((result, i) => result.context.key !== b[i].context.key || result.files.length !== b[i].files.length)) return false;
  if (a.every((result, i) => result.context === b[i].context && result.files.every((file, j) => file === b[i].files[j]))) return true;
  return JSON.stringify(a) === JSON.stringify(b);
}

/** The history with the term first: trimmed, lower-cased, once, at most ten. */
export function withSearchTerm(history: readonly string[], term: string, lang: string): string[] {
  const normalized = term.trim().toLocaleLowerCase(lang || undefined);
  return [normalized, ...history.filter((held) => held !== normalized)].slice(0, HISTORY_LENGTH);
}
