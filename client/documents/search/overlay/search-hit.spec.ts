import { describe, expect, it } from 'vitest';

import type { FileListEntry } from '../../lists/file-list-entry';
import { hitTarget, shownResultGroups } from './search-hit';

const hit = (extra: Partial<FileListEntry> = {}): FileListEntry => ({
  uuid: 'f1',
  parentUuid: 'p',
  name: 'Plan.pdf',
  fileType: 'pdf',
  path: '/A/B/',
  identityGroup: 'everyone',
  identityTitle: { de: 'Für alle DE', en: 'For all' },
  ...extra,
});

describe('opening a search hit', () => {
  const pages = (count: number) => ({ folderPageCount: () => count, identityTitle: (entry: FileListEntry) => entry.identityTitle?.['en'] });
  const keep = { openSearchResult: 'true', clearSearch: 'false' };

  it.each([
    ['a work folder: its bookmark, no jump', 'dossiers', hit({ dossierUid: 'd1', dossierItem: { uid: 'i1', fileStorageEntryUuid: 'f1', pageIndex: 3, addedAt: new Date(0) } }), 1, ['/documents', 'dossiers', 'f1'], { ...keep, dossierUid: 'd1', dossierItemUid: 'i1' }],
    ['the confirmations: that area', 'confirmations-page', hit(), 1, ['/documents', 'confirmations-page', 'f1'], keep],
    ['the favourites: that area', 'favorites', hit(), 1, ['/documents', 'favorites', 'f1'], keep],
    ['one folder page: its group and path', 'everyone', hit(), 1, ['/documents', 'everyone', 'f1'], { ...keep, jumpTo: 'A/B' }],
    ['several folder pages: the page title first', 'everyone', hit(), 2, ['/documents', 'everyone', 'f1'], { ...keep, jumpTo: 'For all/A/B' }],
    ['several folder pages, a file at the top', 'group', hit({ identityGroup: 'group', path: '/' }), 2, ['/documents', 'group', 'f1'], { ...keep, jumpTo: 'For all' }],
    ['another area: the hit’s own group', 'dailyla', hit({ identityGroup: 'dailyla', path: '/Nord/' }), 2, ['/documents', 'dailyla', 'f1'], { ...keep, jumpTo: 'Nord' }],
    ['no group and no path: the area, an empty jump', 'trainschedules', hit({ identityGroup: undefined, path: undefined }), 1, ['/documents', 'trainschedules', 'f1'], { ...keep, jumpTo: '' }],
  ] as [string, string, FileListEntry, number, string[], Record<string, string>][])('%s', (_name, area, entry, count, commands, queryParams) => {
    expect(hitTarget(area, entry, pages(count))).toEqual({ commands, queryParams });
  });
});

describe('the shown results', () => {
  const files = (prefix: string, count: number) => Array.from({ length: count }, (_, i) => hit({ uuid: `${prefix}${i}` }));
  const results = [
    { context: 'first', files: files('a', 70) },
    { context: 'second', files: files('b', 40) },
  ];

  it.each([
    [50, [['first', 50, 70]]],
    [100, [['first', 70, 70], ['second', 30, 40]]],
    [150, [['first', 70, 70], ['second', 40, 40]]],
  ])('a budget of %i rows runs over the groups in order', (budget, expected) => {
    expect(shownResultGroups(results, budget).map((group) => [group.context, group.files.length, group.totalFileCount])).toEqual(expected);
  });
});
