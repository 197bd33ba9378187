import { EnvironmentProviders, Injector, inject, provideAppInitializer } from '@angular/core';

import type { UserProfile } from '../../core/user/user-profile';
import { FileStorageService } from '../files/file-storage.service';
import { DocumentOwnershipTrackerService } from '../ownership/document-ownership-tracker.service';
import { DocumentStorageService } from '../storage/document-storage.service';

/** The page global that end-to-end tests and the benchmark drive the document store through. */
export const DOCUMENT_TEST_SEAM = '__tamorlinkDocuments';

export interface SeamDownload {
  readonly checksum: string;
  readonly url: string;
  readonly usageCount?: number;
}

export interface SeamTiming {
  readonly checksum: string;
  /** From the start until the last byte was written. */
  readonly transferMs: number;
  /** From the start until the document was booked. */
  readonly totalMs: number;
}

const messageOf = (error: unknown) => {
  const cause = error instanceof Error && error.cause instanceof Error ? `: ${error.cause.message}` : '';
  return error instanceof Error ? error.message + cause : String(error);
};

function documentTestSeam(injector: Injector) {
  const storage = () => injector.get(DocumentStorageService);
  return {
    /** Downloads and books one document; resolves with the failure text, or null. */
    async download(profile: UserProfile, item: SeamDownload): Promise<string | null> {
      try {
        await storage().downloadFileFrom(item.checksum, item.url, profile, item.usageCount);
        return null;
      } catch (error) {
        return messageOf(error);
      }
    },
    /** Downloads the list, `parallel` at a time, and times each document. */
    async downloadAll(profile: UserProfile, items: readonly SeamDownload[], parallel = 8) {
      const timings: SeamTiming[] = [];
      const failures: string[] = [];
      let next = 0;
      const started = performance.now();
      const worker = async () => {
        for (let item = items[next++]; item; item = items[next++]) {
          const begun = performance.now();
          let lastWrite = begun;
          try {
            await storage().downloadFileFrom(item.checksum, item.url, profile, item.usageCount, () => {
              lastWrite = performance.now();
            });
            const end = performance.now();
            timings.push({ checksum: item.checksum, transferMs: lastWrite - begun, totalMs: end - begun });
          } catch (error) {
            failures.push(`${item.checksum}: ${messageOf(error)}`);
          }
        }
      };
      await Promise.all(Array.from({ length: Math.max(1, parallel) }, worker));
      return { totalMs: performance.now() - started, timings, failures };
    },
    removeFile: (profile: UserProfile, checksum: string, removeAll = false) => storage().removeFile(checksum, profile, removeAll),
    removeFilesForUser: (profile: UserProfile) => storage().removeFilesForUser(profile),
    fileExists: (checksum: string) => storage().fileExists(checksum),
    /** The tracker's rows as it holds them now. */
    async rows() {
      const tracker = injector.get(DocumentOwnershipTrackerService);
      await tracker.refreshDocumentOwnership();
      const copy = tracker.documentOwnershipRepository() ?? new Map<string, ReadonlyMap<string, number>>();
      return [...copy].flatMap(([checksum, scopes]) => [...scopes].map(([scope, usageCount]) => ({ checksum, scope, usageCount })));
    },
    /** Reads a stored file the way the viewers do, through the webview. */
    async readFile(path: string) {
      const blob = await injector.get(FileStorageService).readFile(path);
      const head = new TextDecoder().decode(await blob.slice(0, 8).arrayBuffer());
      return { size: blob.size, type: blob.type, head };
    },
    clearOwnership: () => injector.get(DocumentOwnershipTrackerService).clearDocumentOwnership(),
  };
}

/** Only a page driven by WebDriver gets the seam; a normal start has no such global. */
export function provideDocumentTestSeam(): EnvironmentProviders {
  return provideAppInitializer(() => {
    if (globalThis.navigator?.webdriver !== true) return;
    Object.defineProperty(globalThis, DOCUMENT_TEST_SEAM, { value: documentTestSeam(inject(Injector)), configurable: true });
  });
}
