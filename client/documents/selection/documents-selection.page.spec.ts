import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { RouterTestingHarness } from '@angular/router/testing';
import { provideIonicAngular } from '../../core/ionic/ionic';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { registerAppIcons } from '../../core/icons/app-icons';
import { UrlOpenerService } from '../../core/platform/url-opener.service';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { FilesStore } from '../catalogue/files.store';
import { AppStateStore } from '../home/app-state.store';
import { DocumentsViewerService } from '../documents-viewer/documents-viewer.service';
import type { FileListEntry } from '../lists/file-list-entry';
import { SearchStore } from '../search/search.store';
import { DocumentsSelectionPage } from './documents-selection.page';
import { DocumentsSelectionServiceRegistry } from './documents-selection.registry';

const plan: FileListEntry = { uuid: 'f1', parentUuid: 'p', name: 'Plan.pdf', fileType: 'pdf' };
const item = { uid: 'i1', fileStorageEntryUuid: 'f1', pageIndex: 4, addedAt: new Date(0) };

async function open(url: string) {
  const selection = {
    translatedTitle: signal('Title'),
    stack: signal([]),
    filterText: signal<string | undefined>(undefined),
    listEntries: signal([]),
    slidingOptions: signal([]),
    dailyLaStatus: signal(undefined),
    setFilterText: vi.fn(),
    processJumpTo: vi.fn(),
    refreshFilesFromStorage: vi.fn(async () => undefined),
    getFileByUuid: vi.fn((uuid: string) => (uuid === 'f1' ? plan : undefined)),
    selectDossierBookmark: vi.fn((dossier: string, itemUid: string) => (dossier === 'd1' && itemUid === 'i1' ? { ...plan, dossierItem: item } : undefined)),
  };
  const viewer = { onEntrySelected: vi.fn(), activeEntries: signal([]) };
  const appState = { setLastDocumentPath: vi.fn() };
  TestBed.configureTestingModule({
    providers: [
      provideRouter([{ path: 'documents/:pageUid/:fileUuid', component: DocumentsSelectionPage }, { path: 'documents/:pageUid', component: DocumentsSelectionPage }]),
      provideIonicAngular({ mode: 'md', animated: false }),
      provideTextsAsKeys(),
      { provide: DocumentsSelectionServiceRegistry, useValue: { getOrCreate: () => selection } },
      { provide: DocumentsViewerService, useValue: viewer },
      { provide: FilesStore, useValue: { initialized: signal(true) } },
      { provide: SearchStore, useValue: { clearSearch: vi.fn() } },
      { provide: UrlOpenerService, useValue: { openUrl: vi.fn() } },
      { provide: AppStateStore, useValue: appState },
    ],
  });
  const harness = await RouterTestingHarness.create();
  await harness.navigateByUrl(url);
  await vi.waitFor(() => expect(TestBed.inject(Router).url).not.toContain('?'));
  TestBed.tick();
  return { selection, viewer, appState, url: TestBed.inject(Router).url };
}

beforeEach(() => {
  registerAppIcons();
  vi.stubGlobal('matchMedia', () => ({ matches: false, addEventListener: () => {}, removeEventListener: () => {} }));
});
afterEach(() => vi.unstubAllGlobals());

describe('the query of a document page', () => {
  it('opens a work-folder hit at its bookmark’s page and drops the query', async () => {
    const { selection, viewer, url } = await open('/documents/dossiers/f1?openSearchResult=true&clearSearch=false&dossierUid=d1&dossierItemUid=i1');
    expect(selection.selectDossierBookmark).toHaveBeenCalledWith('d1', 'i1', 'f1');
    expect(viewer.onEntrySelected).toHaveBeenCalledWith({ ...plan, dossierItem: item }, 4);
    expect(url).toBe('/documents/dossiers/f1');
  });

  it.each([
    ['a hit in folders', '/documents/everyone/f1?openSearchResult=true&jumpTo=T%2FA%2FB', [['T', 'A', 'B']], [plan]],
    ['a hit at the top: an empty jump empties the stack', '/documents/everyone/f1?openSearchResult=true&jumpTo=', [[]], [plan]],
    ['a hit whose file is gone', '/documents/everyone/gone?openSearchResult=true&jumpTo=A', [['A']], []],
    ['a hit without a file', '/documents/everyone?openSearchResult=true&jumpTo=A', [], []],
    ['a bookmark that is gone', '/documents/dossiers/f1?openSearchResult=true&dossierUid=d9&dossierItemUid=i1', [], []],
    ['a jump only', '/documents/everyone?jumpTo=A%2F%2FB', [['A', 'B']], []],
    ['a file to show', '/documents/everyone/f1', [], [plan]],
    ['an unknown file', '/documents/everyone/nothing', [], []],
  ])('%s', async (_name, url, jumps, shown) => {
    const { selection, viewer } = await open(url);
    expect(selection.processJumpTo.mock.calls.map(([names]) => names)).toEqual(jumps);
    expect(viewer.onEntrySelected.mock.calls.map(([entry]) => entry)).toEqual(shown);
  });

  it('reloads the entries on "refresh", and remembers the page as the last one opened', async () => {
    const { selection, appState, url } = await open('/documents/group?refresh=1');
    expect([selection.refreshFilesFromStorage.mock.calls.length, url]).toEqual([1, '/documents/group']);
    expect(appState.setLastDocumentPath).toHaveBeenCalledWith('/documents/group');
  });
});
