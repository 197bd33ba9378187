import { describe, expect, it } from 'vitest';

import { MenuGroup, type Page, PageType, predefinedPages } from '../../identity/predefined-pages';
import type { KnowledgeAlmanac } from '../catalogue/almanac.store';
import type { FileEntry } from '../catalogue/file-entry';
import { indexByParent } from '../catalogue/files-by-parent';
import { Dossier } from '../dossiers/dossier';
import type { FileListEntry, FileListGroup } from '../lists/file-list-entry';
import {
  DAILY_LA_DANGER_TINT,
  type SelectionSources,
  collatorFor,
  filterEntries,
  pageEntries,
  pageGroups,
  pageSlidingOptions,
  pageTitle,
  stackByNames,
  virtualFolder,
} from './page-entries';

const file = (uuid: string, parentUuid: string, extra: Partial<FileEntry> = {}): FileEntry => ({
  uuid,
  parentUuid,
  name: `${uuid}.pdf`,
  fileType: 'pdf',
  ...extra,
});
const dir = (uuid: string, parentUuid: string, name = uuid, extra: Partial<FileEntry> = {}): FileEntry => ({
  uuid,
  parentUuid,
  name,
  fileType: 'dir',
  ...extra,
});
const folderPage = (uid: string, en: string): Page => ({
  pageUid: uid,
  title: { de: `${en} (de)`, en },
  type: PageType.ReceiveForEveryone,
  config: { icon: 'documents-outline', externalIcon: false, url: `/documents/${uid}`, almanacIdentifier: uid },
  groupDefinition: MenuGroup.Receive,
});

const catalogue: FileEntry[] = [
  file('b', 'alm-a', { name: 'Beta.pdf' }),
  dir('rules', 'alm-a', 'Regeln'),
  file('a', 'alm-a', { name: 'ähnlich.pdf', title: '  ' }),
  file('c', 'alm-a', { name: 'zz.pdf', title: 'Alpha' }),
  dir('inner', 'rules', 'Inner'),
  file('deep', 'inner', { name: 'Deep.pdf' }),
  file('other', 'alm-b', { name: 'Other.pdf' }),
];

function sources(pageUid: string, extra: Partial<SelectionSources> = {}): SelectionSources {
  const files = extra.filesMap ? [...extra.filesMap.values()] : catalogue;
  return {
    pageUid,
    page: { ...predefinedPages.everyone, pageUid },
    lang: 'en',
    collator: collatorFor('en'),
    filesByParent: indexByParent(files),
    filesMap: new Map(files.map((entry) => [entry.uuid, entry])),
    almanacExists: (identifier) => ['alm-a', 'alm-b'].includes(identifier),
    folderPages: [],
    confirmationFiles: [],
    dossiers: [],
    knowledgeAlmanacs: [],
    websitePages: [],
    dailyLaFiles: [],
    now: new Date(2024, 2, 5, 12, 0),
    ...extra,
  };
}
const uuids = (entries: readonly FileListEntry[]) => entries.map((entry) => entry.uuid);
const names = (entries: readonly FileListEntry[]) => entries.map((entry) => entry.name);

describe('the entries of a page', () => {
  const onePage = { folderPages: [folderPage('alm-a', 'Rules')] };
  const twoPages = { folderPages: [folderPage('alm-a', 'Rules'), folderPage('alm-b', 'Other')] };
  const rules = dir('rules', 'alm-a', 'Regeln');

  it.each([
    ['one folder page: its files at the root, folders first, by title ignoring case and accents', 'everyone', onePage, [], ['rules', 'a', 'c', 'b']],
    ['one folder page: inside a folder', 'group', onePage, [rules], ['inner']],
    ['several folder pages: a folder per page, named by its title', 'me', twoPages, [], ['alm-a', 'alm-b']],
    ['several folder pages: the first level is the page’s almanac', 'everyone', twoPages, [virtualFolder('Rules', 'alm-a')], ['rules', 'a', 'c', 'b']],
    ['several folder pages: deeper, the last folder', 'everyone', twoPages, [virtualFolder('Rules', 'alm-a'), rules], ['inner']],
    ['several folder pages: an unknown page at the first level', 'everyone', twoPages, [virtualFolder('X', 'alm-x')], []],
    ['no folder page of the kind', 'everyone', {}, [], []],
    ['any other page: its almanac', 'important-documents', { page: { ...predefinedPages.importantDocuments, config: { ...predefinedPages.importantDocuments.config, almanacIdentifier: 'alm-b' } } }, [], ['other']],
    ['any other page without an almanac: the page uid', 'alm-b', { page: { ...predefinedPages.everyone, config: { ...predefinedPages.everyone.config, almanacIdentifier: 'missing' } } }, [], ['other']],
    ['an unknown page', 'nowhere', { page: undefined }, [], []],
  ] as [string, string, Partial<SelectionSources>, FileListEntry[], string[]][])('%s', (_name, uid, extra, stack, expected) => {
    expect(uuids(pageEntries(sources(uid, extra), stack))).toEqual(expected);
  });

  it('names the page folders in the active language and gives them the virtual shape', () => {
    const [first] = pageEntries(sources('everyone', { ...twoPages, lang: 'de' }), []);
    expect(first).toEqual({ name: 'Rules (de)', uuid: 'alm-a', parentUuid: '', size: 0, fileType: 'dir' });
  });

  it('lists the confirmation files as given, at the root only', () => {
    const confirmationFiles = [file('x', 'alm-a'), file('y', 'alm-b')];
    expect(uuids(pageEntries(sources('confirmations-page', { confirmationFiles }), []))).toEqual(['x', 'y']);
    expect(pageEntries(sources('confirmations-page', { confirmationFiles }), [rules])).toEqual([]);
  });

  it('lists work folders by name and, inside one, its known items in its order with their bookmark', () => {
    const item = (uid: string, fileStorageEntryUuid: string, pageIndex: number) => ({ uid, fileStorageEntryUuid, pageIndex, addedAt: new Date(0) });
    const dossiers = [
      new Dossier({ uid: 'd2', name: 'zweite', createdAt: new Date(0), dossierItems: [] }),
      new Dossier({ uid: 'd1', name: 'Erste', createdAt: new Date(0), dossierItems: [item('i1', 'c', 4), item('i2', 'gone', 0), item('i3', 'c', 1)] }),
    ];
    expect(names(pageEntries(sources('dossiers', { dossiers }), []))).toEqual(['Erste', 'zweite']);
    const inside = pageEntries(sources('dossiers', { dossiers }), [virtualFolder('Erste', 'd1')]);
    expect(inside.map((entry) => [entry.uuid, entry.dossierItem?.uid])).toEqual([['c', 'i1'], ['c', 'i3']]);
  });

  it('walks knowledge groups, their collections and then the files', () => {
    const knowledge = (identifier: string, knowledgeName: string, knowledgeGroupName: string): KnowledgeAlmanac =>
      ({ identifier, path: '', files: [], knowledgeName, knowledgeGroupName }) as KnowledgeAlmanac;
    const knowledgeAlmanacs = [knowledge('alm-b', 'Zug', 'Süd'), knowledge('alm-a', 'Ähre', 'Nord'), knowledge('alm-x', 'Bahn', 'Nord')];
    const at = (stack: FileListEntry[]) => names(pageEntries(sources('sync-knowledge', { knowledgeAlmanacs }), stack));
    expect(at([])).toEqual(['Nord', 'Süd']);
    expect(at([virtualFolder('Nord', 'Nord')])).toEqual(['Ähre', 'Bahn']);
    expect(at([virtualFolder('Nord', 'Nord'), virtualFolder('Ähre', 'alm-a')])).toEqual(['Regeln', 'ähnlich.pdf', 'zz.pdf', 'Beta.pdf']);
  });

  it('lists the web pages that have an address, in the identity’s order', () => {
    const websitePages = [
      { id: 'w1', type: 'web', title: { de: 'Intranet DE', en: 'Intranet' }, config: { url: { de: 'https://de.test/', en: 'https://en.test/' } } },
      { id: 'w2', type: 'web', title: 'Wiki', config: { url: 'https://wiki.test/', openWithSystemBrowser: true } },
      { id: 'w3', type: 'web', title: 'Nothing', config: {} },
    ];
    expect(pageEntries(sources('websites', { websitePages, lang: 'de' }), [])).toEqual([
      { name: 'Intranet DE', uuid: 'w1', checksum: 'website', identityGroup: 'websites', fileType: 'website', parentUuid: '', size: 0, websiteUrl: 'https://de.test/', websiteOpenWithSystemBrowser: false },
      { name: 'Wiki', uuid: 'w2', checksum: 'website', identityGroup: 'websites', fileType: 'website', parentUuid: '', size: 0, websiteUrl: 'https://wiki.test/', websiteOpenWithSystemBrowser: true },
    ]);
  });
});

describe('the daily La page', () => {
  const page = { ...predefinedPages.dailyLa, config: { ...predefinedPages.dailyLa.config, almanacIdentifier: 'alm-la' } };
  const region = (name: string) => dir(`r-${name}`, 'alm-la', name, { path: `/${name}/`, isLaFile: true });
  const la = (uuid: string, parent: string, title?: string) => file(uuid, parent, { isLaFile: true, ...(title ? { title } : {}) });
  const dailyLaFiles = [
    region('Nord'),
    region('Süd'),
    la('n-today', 'r-Nord', 'laFileValidity.today'),
    la('n-old', 'r-Nord'),
    la('s-tomorrow', 'r-Süd', 'laFileValidity.tomorrow'),
  ];
  const at = (hour: number, stack: FileListEntry[] = []) =>
    sources('dailyla', { page, almanacExists: (id) => id === 'alm-la', dailyLaFiles, now: new Date(2024, 2, 5, hour, 30) });

  it.each([
    [20, { 'r-Nord': undefined, 'r-Süd': DAILY_LA_DANGER_TINT }],
    // From 21:00 a file for tomorrow counts.
    [21, { 'r-Nord': undefined, 'r-Süd': undefined }],
  ])('tints a region without a valid file at %i:30', (hour, tints) => {
    const entries = pageEntries(at(hour), []);
    expect(Object.fromEntries(entries.map((entry) => [entry.uuid, entry.tintColor]))).toEqual(tints);
  });

  it('groups a region in currently valid and more, with the status where it belongs', () => {
    const nord = region('Nord');
    const entries = pageEntries(at(12), [nord]);
    expect(uuids(entries)).toEqual(['n-today', 'n-old']);
    const groups = pageGroups({ ...at(12), localFavorites: [], remoteFavorites: [] }, [nord], entries, (key) => key);
    expect(groups?.map((group) => [group.uid, uuids(group.fileListEntries), group.additionalFirstItemTemplate, group.additionalLastItemTemplate])).toEqual([
      ['dailyLaCurrent', ['n-today'], undefined, undefined],
      ['dailyLaMore', ['n-old'], undefined, undefined],
    ]);

    const south = region('Süd');
    const danger = pageGroups({ ...at(12), localFavorites: [], remoteFavorites: [] }, [south], pageEntries(at(12), [south]), (key) => key);
    expect(danger?.map((group) => [group.uid, uuids(group.fileListEntries), group.additionalLastItemTemplate])).toEqual([
      ['dailyLaCurrent', [], 'dailyLaStatusTemplate'],
      ['dailyLaMore', ['s-tomorrow'], undefined],
    ]);

    // From 18:00 without tomorrow's file: a warning before the other files.
    const evening = pageGroups({ ...at(19), localFavorites: [], remoteFavorites: [] }, [nord], entries, (key) => key);
    expect(evening?.[1].additionalFirstItemTemplate).toBe('dailyLaStatusTemplate');
  });
});

describe('the list of a page', () => {
  const groups = pageGroups(
    { ...sources('favorites'), localFavorites: [file('mine', 'alm-a', { name: 'Dienstplan.pdf' })], remoteFavorites: [file('given', 'alm-a', { name: 'Übersicht.pdf' })] },
    [],
    [],
    (key) => key,
  );

  it.each([
    ['no filter: the groups', undefined, ['localFavorites:mine', 'remoteFavorites:given']],
    ['a text only a predefined favourite holds', 'ÜBER', ['remoteFavorites:given']],
    ['nothing matches', 'zzz', []],
  ])('favourites with %s', (_name, filterText, expected) => {
    const shown = filterEntries([], groups, filterText, 'de') as readonly FileListGroup[];
    expect(shown.flatMap((group) => group.fileListEntries.map((entry) => `${group.uid}:${entry.uuid}`))).toEqual(expected);
  });

  it('filters by name, not by the title shown', () => {
    expect(uuids(filterEntries(catalogue, undefined, 'alpha', 'en') as FileListEntry[])).toEqual([]);
    expect(uuids(filterEntries(catalogue, undefined, 'ZZ', 'en') as FileListEntry[])).toEqual(['c']);
  });

  it.each([
    ['dossiers', [], ['end:deleteDossier', 'start:renameDossier']],
    ['dossiers', [virtualFolder('D', 'd1')], ['end:removeBookmark']],
    ['group', [], ['end:deleteDownload']],
  ] as [string, FileListEntry[], string[]][])('swipes on %s', (uid, stack, expected) => {
    expect(pageSlidingOptions(uid, stack).map((option) => `${option.side}:${option.emitAction}`)).toEqual(expected);
  });

  it.each([
    ['an unknown page', undefined, [], 'Documents'],
    ['the root', predefinedPages.group, [], 'My group'],
    ['a folder with a title', predefinedPages.group, [dir('x', 'y', 'name', { title: ' Title ' })], 'Title'],
    ['a folder without one', predefinedPages.group, [dir('x', 'y', 'name', { title: ' ' })], 'name'],
  ] as [string, Page | undefined, FileListEntry[], string][])('titles %s', (_name, page, stack, expected) => {
    expect(pageTitle(page, stack, 'en', 'Documents')).toBe(expected);
  });
});

describe('jumping by folder names', () => {
  const twoPages = { folderPages: [folderPage('alm-a', 'Rules'), folderPage('alm-b', 'Other')] };

  it.each([
    ['down three levels', ['Rules', 'Regeln', 'Inner'], ['alm-a', 'rules', 'inner']],
    ['a name that does not exist stops at the last folder found', ['Rules', 'Regeln', 'X'], ['alm-a', 'rules']],
    ['nothing known', ['X'], []],
    ['no names', [], []],
  ])('%s', (_name, path, expected) => {
    expect(uuids(stackByNames(sources('everyone', twoPages), path))).toEqual(expected);
  });
});
