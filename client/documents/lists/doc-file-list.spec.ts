import { describe, expect, it } from 'vitest';

import type { ViewerSelection } from '../viewers/viewer-selection';
import { optionsFor } from './doc-file-list-item.component';
import { activeKeys, hasFile, isActiveEntry, marksByPage } from './doc-file-list.service';
import type { FileListEntry, SlidingOption } from './file-list-entry';

const entry = (extra: Partial<FileListEntry> = {}): FileListEntry => ({ uuid: 'f1', parentUuid: 'p', name: 'x.pdf', fileType: 'pdf', ...extra });
const bookmark = (uid: string, pageIndex: number) => entry({ dossierItem: { uid, fileStorageEntryUuid: 'f1', pageIndex, addedAt: new Date(0) } });
const shown = (pageIndex?: number): ViewerSelection => ({ fileStorageEntry: entry(), pageIndex });

describe('the marks of a list', () => {
  it('tells two bookmarks of one file apart by the page the viewer shows', () => {
    const list = [bookmark('b2', 1), bookmark('b5', 4)];
    const byPage = marksByPage(list);
    const keys = activeKeys([shown(4)], byPage);
    expect(list.map((item) => isActiveEntry(item, keys, byPage))).toEqual([false, true]);
    // A selection without a page counts as the first page.
    expect(isActiveEntry(bookmark('b1', 0), activeKeys([shown()], true), true)).toBe(true);
  });

  it('marks other entries by uuid alone', () => {
    const keys = activeKeys([shown(4)], false);
    expect([isActiveEntry(entry(), keys, false), isActiveEntry(entry({ uuid: 'other' }), keys, false)]).toEqual([true, false]);
  });

  it.each([
    ['an available file', entry({ isAvailable: true }), true],
    ['a file not on the device', entry({ isAvailable: false }), false],
    ['a folder', entry({ fileType: 'dir' }), true],
    ['a web site', entry({ fileType: 'website' }), true],
    ['a report entry', entry({ syncReport: { uid: 'r', name: 'r', iconName: 'document', changeCount: 1 } }), true],
  ])('has a file: %s', (_name, item, expected) => {
    expect(hasFile(item)).toBe(expected);
  });
});

describe('the swipe options of an entry', () => {
  const options: SlidingOption[] = [
    { side: 'end', color: 'danger', emitAction: 'deleteDownload', iconName: 'close-circle-outline', showOnlyOnAvailableOnDemandFile: true },
    { side: 'start', color: 'primary', emitAction: 'renameDossier', iconName: 'pencil-outline' },
  ];
  it.each([
    ['an available on-demand file offers the removal', entry({ onDemand: true, isAvailable: true }), ['deleteDownload'], ['renameDossier']],
    ['an on-demand file not downloaded does not', entry({ onDemand: true, isAvailable: false }), [], ['renameDossier']],
    ['nor does a file that is not on demand', entry({ isAvailable: true }), [], ['renameDossier']],
    ['nor a folder', entry({ fileType: 'dir', onDemand: true, isAvailable: true }), [], ['renameDossier']],
  ])('%s', (_name, item, end, start) => {
    expect([optionsFor(item, options, 'end').map((o) => o.emitAction), optionsFor(item, options, 'start').map((o) => o.emitAction)]).toEqual([end, start]);
  });
});
