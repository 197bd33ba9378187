import { describe, expect, it } from 'vitest';

import type { FileEntry } from '../catalogue/file-entry';
import { breadcrumbOf, completePathOf } from './file-breadcrumb';

const entry = (extra: Partial<FileEntry> = {}): FileEntry => ({
  uuid: 'f1',
  parentUuid: 'p',
  name: 'Report.final.pdf',
  fileType: 'pdf',
  path: '/A/B/',
  identityGroup: 'everyone',
  identityTitle: { de: 'T de', en: 'T' },
  ...extra,
});
const context = (single: boolean) => ({ lang: 'en', singlePage: () => single });
const shape = (items: ReturnType<typeof breadcrumbOf>) => items.map((item) => [item.folder ?? item.filename ?? item.icon, item.jumpTo]);

describe('where a file lies', () => {
  it('with several folder pages: home, the page kind, the page title as a folder, the path, the name', () => {
    const items = breadcrumbOf(entry(), context(false));
    expect(shape(items)).toEqual([
      ['home-outline', undefined],
      ['For everyone', ''],
      ['T', 'T'],
      ['A', 'T/A'],
      ['B', 'T/A/B'],
      ['Report.final', undefined],
    ]);
    expect(items.slice(1, 5).every((item) => item.url === '/documents/everyone')).toBe(true);
    expect(completePathOf(entry(), context(false))).toBe('For everyone/T/A/B');
  });

  it('with a single folder page: its title is the page item', () => {
    expect(shape(breadcrumbOf(entry(), context(true)))).toEqual([
      ['home-outline', undefined],
      ['T', ''],
      ['A', 'A'],
      ['B', 'A/B'],
      ['Report.final', undefined],
    ]);
    expect(completePathOf(entry(), context(true))).toBe('T/A/B');
  });

  it.each([
    ['a predefined page with its icon', entry({ identityGroup: 'dailyla', identityTitle: undefined, path: '/Nord/' }), [['La-Documents', ''], ['Nord', 'Nord']], 'La-Documents/Nord'],
    ['web sites: no label in the path', entry({ identityGroup: 'websites', identityTitle: undefined, path: undefined }), [['Websites', '']], ''],
    ['another group: a document item without label', entry({ identityGroup: 'alm-x', identityTitle: undefined, path: '/A/' }), [['document-outline', ''], ['A', 'A']], 'A'],
    ['no group, no path', entry({ identityGroup: undefined, identityTitle: undefined, path: undefined }), [], ''],
  ] as [string, FileEntry, [string, string][], string][])('%s', (_name, file, middle, path) => {
    expect(shape(breadcrumbOf(file, context(false)))).toEqual([['home-outline', undefined], ...middle, ['Report.final', undefined]]);
    expect(completePathOf(file, context(false))).toBe(path);
  });
});
