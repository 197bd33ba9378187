import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { DateService } from '../../core/clock/date.service';
import { UserStore } from '../../core/user/user.store';
import type { User } from '../../core/user/user';
import { IdentityPagesStore } from '../../identity/identity-pages.store';
import { FakeHost } from '../../testing/fake-host';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import type { FileEntry } from '../catalogue/file-entry';
import { FilesStore } from '../catalogue/files.store';
import { indexByParent } from '../catalogue/files-by-parent';
import { DossierStore } from '../dossiers/dossier.store';
import { entriesBelow, sameResults, searchIn, searchable, withSearchTerm } from './search-entries';
import { SearchStore } from './search.store';

const ann: User = { id: 1, syncGroupName: 'nord', syncDevice: {} };
const key = (name: string) => `1_7_${name}`;
const dir = (uuid: string, parentUuid: string, name: string): FileEntry => ({ uuid, parentUuid, name, fileType: 'dir' });
const doc = (uuid: string, parentUuid: string, name: string, path = '/'): FileEntry => ({ uuid, parentUuid, name, fileType: 'pdf', path });

describe('the searchable entries', () => {
  it('collects every entry below an almanac once, even through a folder cycle or a repeated uuid', () => {
    const files = [dir('a', 'alm', 'A'), dir('b', 'a', 'B'), dir('a', 'b', 'A again'), doc('f', 'b', 'f.pdf'), doc('g', 'alm', 'g.pdf')];
    expect(entriesBelow(indexByParent(files), ['alm']).map((entry) => entry.name)).toEqual(['A', 'g.pdf', 'B', 'A again', 'f.pdf']);
  });

  it('keeps files only, in path order, with lower-cased names; a missing name or path counts as empty', () => {
    const entries = searchable(
      [doc('1', 'p', 'Zeta.PDF', '/b/'), dir('2', 'p', 'Dienst'), { uuid: '3', parentUuid: 'p', fileType: 'pdf' } as FileEntry, doc('4', 'p', 'ÄRA.pdf', '/a/')],
      'de',
    );
    expect([entries.files.map((file) => file.uuid), entries.names]).toEqual([['3', '4', '1'], ['', 'ära.pdf', 'zeta.pdf']]);
  });

  it('finds by name only, leaving out pages without a match', () => {
    const context = (key: string) => ({ key, title: { de: key, en: key } });
    const results = searchIn(
      [
        { context: context('a'), entries: searchable([doc('1', 'p', 'Dienstplan.pdf'), doc('2', 'p', 'Other.pdf')], 'de') },
        { context: context('b'), entries: searchable([doc('3', 'p', 'Nothing.pdf')], 'de') },
      ],
      'dienst',
    );
    expect(results.map((result) => [result.context.key, result.files.map((file) => file.uuid)])).toEqual([['a', ['1']]]);
  });

  it('tells equal results apart from changed ones', () => {
    const context = { key: 'a', title: { de: 'a', en: 'a' } };
    const file = doc('1', 'p', 'x.pdf');
    const same = [{ context, files: [file] }];
    expect(sameResults(same, [{ context, files: [file] }])).toBe(true);
    expect(sameResults(same, [{ context: { ...context }, files: [{ ...file }] }])).toBe(true);
    expect(sameResults(same, [{ context, files: [{ ...file, name: 'y.pdf' }] }])).toBe(false);
    expect(sameResults(same, [])).toBe(false);
  });

  it.each([
    ['puts the term first, trimmed and in lower case', ['b', 'c'], '  Dienst ', ['dienst', 'b', 'c']],
    ['moves a known term to the head', ['b', 'dienst', 'c'], 'DIENST', ['dienst', 'b', 'c']],
    ['pushes the oldest out after ten', ['1', '2', '3', '4', '5', '6', '7', '8', '9', '10'], 'new', ['new', '1', '2', '3', '4', '5', '6', '7', '8', '9']],
  ])('history: %s', (_name, history, term, expected) => {
    expect(withSearchTerm(history, term, 'de')).toEqual(expected);
  });
});

describe('SearchStore', () => {
  let host: FakeHost;
  let logger: RecordingLogger;
  beforeEach(() => {
    host = FakeHost.install();
    logger = new RecordingLogger();
  });
  afterEach(() => host.uninstall());

  const identity = {
    pages: [
      { id: 'ev', type: 'folder', title: { de: 'Alle', en: 'All' }, config: { path: 'documents/everyone' } },
      { id: 'gr', type: 'folder', title: { de: 'Gruppe', en: 'Group' }, config: { path: 'documents/{usergroup}' } },
    ],
    options: { enableWorkFolders: true },
  };
  const catalogue = [
    dir('dienst', 'alm-ev', 'Dienst'),
    doc('plan', 'alm-ev', 'Dienstplan.pdf'),
    dir('sub', 'dienst', 'Sub'),
    dir('subsub', 'sub', 'SubSub'),
    doc('deep', 'subsub', 'Dienst tief.pdf', '/Dienst/Sub/SubSub/'),
    doc('group-plan', 'alm-gr', 'Gruppendienst.pdf'),
  ];

  async function setUp(stored: Record<string, unknown> = {}) {
    const kv = new FakeKeyValueStore({
      currentUser: ann,
      customerProfile: { customerId: 7 },
      [key('remote-identity')]: identity,
      [key('almanacIdentifiers')]: JSON.stringify(['alm-ev', 'alm-gr']),
      [key('almanac_alm-ev')]: { identifier: 'alm-ev', path: 'documents/everyone/', files: [] },
      [key('almanac_alm-gr')]: { identifier: 'alm-gr', path: 'documents/nord/', files: [] },
      [key('files')]: catalogue,
      ...stored,
    });
    TestBed.configureTestingModule({
      providers: [
        provideRouter([{ path: '**', children: [] }]),
        provideFakeKeyValueStore(kv),
        provideTextsAsKeys(),
        provideRecordingLogger(logger),
        { provide: DateService, useValue: { localToday: signal(new Date(2024, 2, 5)), currentMinute: signal(0), currentHour: signal(12) } },
      ],
    });
    const users = TestBed.inject(UserStore);
    const search = TestBed.inject(SearchStore);
    const files = TestBed.inject(FilesStore);
    const pages = TestBed.inject(IdentityPagesStore);
    await vi.waitFor(() => expect([users.initialized(), files.loaded(), search.initialized()]).toEqual([true, true, true]));
    await vi.waitFor(() => expect(pages.pages().length).toBeGreaterThan(0));
    const settle = async () => {
      for (let i = 0; i < 3; i++) {
        TestBed.tick();
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
      TestBed.tick();
    };
    const found = () => search.searchResults().map((result) => [result.context.key, result.files.map((file) => file.uuid)]);
    return { kv, search, files, settle, found };
  }

  it('searches from three characters on, files only, below every folder', async () => {
    const { search, settle, found } = await setUp();
    search.setSearchTerm('di');
    await settle();
    expect([found(), search.searchResultsLoading()]).toEqual([[], false]);

    search.setSearchTerm('  Dienst  ');
    TestBed.tick();
    expect(search.searchResultsLoading()).toBe(true);
    await settle();
    expect([found(), search.searchResultsLoading()]).toEqual([[['everyone', ['plan', 'deep']], ['group', ['group-plan']]], false]);
  });

  it('searches one area, or all when the area is no search area', async () => {
    const { search, settle, found } = await setUp();
    search.showSearchForPage('group', 'dienst');
    await settle();
    expect([search.visible(), found()]).toEqual([true, [['group', ['group-plan']]]]);
    search.setSearchContext('drive-advisory');
    await settle();
    expect(found().map(([context]) => context)).toEqual(['everyone', 'group']);
  });

  it('finds a page once per work folder that holds it, and follows the files that a synchronisation removes', async () => {
    const { search, files, settle, found } = await setUp();
    const dossiers = TestBed.inject(DossierStore);
    await vi.waitFor(() => expect(dossiers.initialized()).toBe(true));
    for (const name of ['A', 'B']) await dossiers.addDossierItem(await dossiers.addDossier(name), 'plan', 2);
    search.setSearchTerm('plan');
    await settle();
    expect(found()).toEqual([
      ['dossiers', ['plan', 'plan']],
      ['everyone', ['plan']],
    ]);
    expect(search.searchResults()[0].files.map((file) => file.dossierItem?.pageIndex)).toEqual([2, 2]);

    await files.removeFiles([{ uuid: 'plan' } as FileEntry]);
    await settle();
    expect(found()).toEqual([]);
  });

  it('keeps the last terms per user; a stored value that is no list of strings leaves none', async () => {
    const { kv, search } = await setUp({ [key('lastSearchTerms')]: ['alt'] });
    expect(search.lastSearchTerms()).toEqual(['alt']);
    search.addSearchTerm(' Neu ');
    expect(search.lastSearchTerms()).toEqual(['neu', 'alt']);
    await vi.waitFor(() => expect(kv.entries.get(key('lastSearchTerms'))).toEqual(['neu', 'alt']));
    TestBed.resetTestingModule();

    const broken = await setUp({ [key('lastSearchTerms')]: { not: 'a list' } });
    expect([broken.search.lastSearchTerms(), broken.search.error()]).toEqual([[], 'Could not initialize SearchStore.']);
    expect(logger.entries.some((entry) => entry.level === 'error' && entry.text === 'Could not initialize SearchStore.')).toBe(true);
  });

  it('hides after a navigation and clears, unless this or the navigation before asks to keep the search', async () => {
    const { search } = await setUp();
    const router = TestBed.inject(Router);
    const state = () => [search.visible(), search.searchTerm(), search.searchContext()];

    search.showSearchForPage('group', 'dienst');
    await router.navigateByUrl('/documents/group/x?openSearchResult=true&clearSearch=false');
    expect(state()).toEqual([false, 'dienst', 'group']);
    // The selection page drops the query right away; that navigation keeps it too.
    await router.navigateByUrl('/documents/group/x');
    expect(state()).toEqual([false, 'dienst', 'group']);
    search.toggleVisibility();
    await router.navigateByUrl('/home');
    expect(state()).toEqual([false, '', '']);

    // The page drops the query while the navigation that brought it still runs.
    search.showSearchForPage('group', 'dienst');
    void router.navigateByUrl('/documents/group/y?openSearchResult=true&clearSearch=false');
    await router.navigateByUrl('/documents/group/y');
    expect(state()).toEqual([false, 'dienst', 'group']);
  });
});
