import { describe, expect, it, vi } from 'vitest';

import type { AlmanacManifest, FileEntry } from '../../documents/catalogue/file-entry';
import type { AssignedAlmanacIdentity } from '../../identity/identity.model';
import type { RemoteAlmanacInfo } from '../pre-sync-result';
import { generateAlmanacName, getAlmanacGroup, getAlmanacName, getAlmanacsToDelete, getAlmanacsToDownload, isKnowledgeAlmanac } from './almanac-choice';
import { compareAlmanacs } from './almanac-comparison';
import { parseManifest } from './almanac-manifest';
import { type ReconcileContext, updateAlmanacFileStorageEntries } from './almanac-reconciliation';

const manifest = (identifier: string, version: string, files: FileEntry[] = [], path = `data/${identifier}/`): AlmanacManifest => ({
  identifier,
  version,
  path,
  files,
});
const info = (identifier: string, version: string): RemoteAlmanacInfo => ({ identifier, version, path: `data/${identifier}/` });
const byId = <T extends { identifier: string }>(items: T[]) => new Map(items.map((item) => [item.identifier, item]));

const dir = (uuid: string, parentUuid: string, name = uuid): FileEntry => ({ uuid, parentUuid, name, fileType: 'dir' });
const doc = (uuid: string, parentUuid: string, extra: Partial<FileEntry> = {}): FileEntry => ({
  uuid,
  parentUuid,
  name: `${uuid}.pdf`,
  fileType: 'pdf',
  checksum: `c-${uuid}`,
  size: 10,
  ...extra,
});

describe('which almanacs a run fetches and deletes', () => {
  it.each([
    { name: 'new and changed versions, in the list order', stored: [manifest('a', '1'), manifest('b', '2')], remote: [info('c', '1'), info('b', '3'), info('a', '1')], download: ['c', 'b'], remove: [] },
    { name: 'withdrawn ones in stored order', stored: [manifest('z', '1'), manifest('a', '1'), manifest('m', '1')], remote: [info('a', '1')], download: [], remove: ['z', 'm'] },
    { name: 'same version text is never fetched', stored: [manifest('a', '10')], remote: [info('a', '10')], download: [], remove: [] },
    { name: 'versions are text, not numbers', stored: [manifest('a', '1.0')], remote: [info('a', '1')], download: ['a'], remove: [] },
  ])('$name', ({ stored, remote, download, remove }) => {
    expect(getAlmanacsToDownload(byId(stored), byId(remote))).toEqual(download);
    expect(getAlmanacsToDelete(byId(stored), byId(remote))).toEqual(remove);
  });
});

describe('almanac names', () => {
  it.each([
    ['userfilebox/1001/', false, 'Benutzerpostfach'],
    ['userfilebox/1001', false, 'Benutzerpostfach'],
    ['data/userfilebox/1001/', false, '1001'],
    ['data/knowledge/nord/Topic/', true, 'Kenntnisse/Topic'],
    ['data/groups/crew-north/', false, 'crew-north'],
    ['', false, 'Dateien'],
    ['/', true, 'Dateien'],
  ])('%j (knowledge %s) is %j', (path, knowledge, name) => {
    expect(getAlmanacName(path, knowledge)).toBe(name);
  });

  it('knows knowledge almanacs by the normalised path of the collections', () => {
    const knowledges = ['knowledge/nord/Topic', undefined];
    expect(isKnowledgeAlmanac({ path: 'data/knowledge/nord/Topic/' }, knowledges)).toBe(true);
    expect(isKnowledgeAlmanac({ path: '/knowledge/nord/Topic' }, knowledges)).toBe(true);
    expect(isKnowledgeAlmanac({ path: 'data/knowledge/nord/Other/' }, knowledges)).toBe(false);
    expect(isKnowledgeAlmanac({ path: '' }, [''])).toBe(false);
    expect(generateAlmanacName({ path: 'data/knowledge/nord/Topic/' }, knowledges)).toBe('Kenntnisse/Topic');
  });

  it('finds the publishing folder page by the normalised path', () => {
    const assigned = new Map<string, AssignedAlmanacIdentity>([['documents/groups/crew-north', { group: 'group', title: { de: 'Gruppe', en: 'Group' } }]]);
    expect(getAlmanacGroup({ path: 'data/documents/groups/crew-north/' }, assigned)?.group).toBe('group');
    expect(getAlmanacGroup({ path: 'documents/groups/crew-south' }, assigned)).toBeUndefined();
  });
});

describe('the manifest as received', () => {
  it('drops the discarded fields and keeps the others, under the identifier asked for', () => {
    const parsed = parseManifest('alm-1', {
      identifier: 'other',
      version: '3',
      path: 'data/x/',
      files: [doc('a', 'alm-1')],
      root: {},
      shareConfirmationRequests: true,
      confirmationTypes: [],
      extra: 1,
    });
    expect(parsed).toEqual({ identifier: 'alm-1', version: '3', path: 'data/x/', files: [doc('a', 'alm-1')], extra: 1 });
    expect(parseManifest('alm-1', { files: [] }, 'data/listed/').path).toBe('data/listed/');
  });

  it.each([
    { name: 'a null parent', entry: { uuid: 'a', parentUuid: null, name: 'n', fileType: 'dir' } },
    { name: 'no parent', entry: { uuid: 'a', name: 'n', fileType: 'dir' } },
    { name: 'an empty parent', entry: { uuid: 'a', parentUuid: '', name: 'n', fileType: 'dir' } },
  ])('takes an entry with $name as one without a parent', ({ entry }) => {
    expect(parseManifest('alm-1', { files: [entry, doc('b', 'a')] }).files.map((file) => [file.uuid, file.parentUuid])).toEqual([
      ['a', ''],
      ['b', 'a'],
    ]);
  });

  it.each([
    [{}, 'files'],
    [{ files: [{ uuid: 'a', parentUuid: 7, name: 'n', fileType: 'dir' }] }, 'files.0.parentUuid'],
    [{ files: 'none' }, 'files'],
    [{ files: [{ uuid: 'a', parentUuid: 'p', name: 'n' }] }, 'files.0.fileType'],
    [{ files: [doc('a', 'p'), { ...doc('b', 'p'), uuid: 7 }] }, 'files.1.uuid'],
    [[1, 2], 'manifest'],
  ])('refuses %j naming %s', (body, field) => {
    expect(() => parseManifest('alm-1', body)).toThrow(new RegExp(`^Invalid manifest field ${field.replace('.', '\\.')}`));
  });
});

function context(overrides: Partial<ReconcileContext> = {}): ReconcileContext {
  return {
    assigned: new Map([['documents/everyone', { group: 'everyone', title: { de: 'Alle', en: 'Everyone' } }]]),
    dailyLaPath: 'dailyla/crew-north',
    importantDocumentsPath: '/important-documents/',
    knowledgePaths: ['knowledge/strecken-nord/nordring'],
    knowledgeTitle: { de: 'Kenntnisse', en: 'Knowledge' },
    checkCanceled: () => undefined,
    nextTurn: () => Promise.resolve(),
    ...overrides,
  };
}

describe('reconciling a manifest', () => {
  it.each([
    {
      name: 'a folder page gives group and title',
      path: 'data/documents/everyone/',
      expected: { identityGroup: 'everyone', identityTitle: { de: 'Alle', en: 'Everyone' } },
      prefix: '',
    },
    {
      name: 'timetables are on demand, folders not',
      path: 'trainschedules/de/',
      expected: { identityGroup: 'trainschedules', rootFsEntryName: 'train-schedule-data', onDemand: true },
      prefix: '',
    },
    { name: 'the daily La path with the user filled in', path: 'data/dailyla/crew-north/', expected: { identityGroup: 'dailyla', isLaFile: true }, prefix: '' },
    { name: 'timetables win over the daily La', path: 'trainschedules/dailyla/crew-north', expected: { identityGroup: 'trainschedules', onDemand: true }, prefix: '' },
    { name: 'important documents', path: 'data/important-documents/', expected: { identityGroup: 'important-documents' }, prefix: '' },
    {
      name: 'knowledge collections get a two-level prefix',
      path: 'data/knowledge/strecken-nord/nordring/',
      expected: { identityGroup: 'sync-knowledge', identityTitle: { de: 'Kenntnisse', en: 'Knowledge' } },
      prefix: '/strecken-nord/nordring',
    },
    { name: 'anything else keeps no group', path: 'data/other/', expected: { isRemoteFavorite: false }, prefix: '' },
  ])('$name', async ({ path, expected, prefix }) => {
    const fetched = manifest('alm', '1', [dir('f', 'alm', 'Folder'), doc('d', 'f'), doc('top', 'alm')], path);
    const result = await updateAlmanacFileStorageEntries(fetched, context());
    const [folder, inner, top] = result.files;
    expect(inner).toMatchObject(expected);
    if (!('identityGroup' in expected)) expect(inner).not.toHaveProperty('identityGroup');
    expect(folder.onDemand).toBeUndefined();
    expect([folder.path, inner.path, top.path]).toEqual([`${prefix}/`, `${prefix}/Folder/`, `${prefix}/`]);
    expect(result.isKnowledgeAlmanac).toBe(prefix === '' ? undefined : true);
  });

  it('copies entries without confirmation fields and marks remote favourites', async () => {
    const tagged = { ...doc('a', 'alm'), tags: [{ name: 'Fav', color: 'ff0000', isFavorite: true }], needsConfirmation: true, confirmationRequest: {} };
    const fetched = manifest('alm', '1', [tagged as FileEntry, doc('b', 'alm')]);
    const result = await updateAlmanacFileStorageEntries(fetched, context());
    expect(result.files[0]).not.toHaveProperty('needsConfirmation');
    expect(result.files[0]).not.toHaveProperty('confirmationRequest');
    expect(result.files.map((entry) => entry.isRemoteFavorite)).toEqual([true, false]);
    expect(fetched.files[0]).toHaveProperty('needsConfirmation', true);
    (result.files[0].tags as unknown as { name: string }[])[0].name = 'changed';
    expect(fetched.files[0].tags?.[0].name).toBe('Fav');
  });

  it('builds nested paths, keeps both of a duplicate uuid and takes the first as parent', async () => {
    const fetched = manifest('alm', '1', [dir('a', 'alm', 'A'), dir('b', 'a', 'B'), dir('a', 'alm', 'Second'), doc('x', 'b'), doc('y', 'a')]);
    const result = await updateAlmanacFileStorageEntries(fetched, context());
    expect(result.files.map((entry) => [entry.uuid, entry.path])).toEqual([
      ['a', '/'],
      ['b', '/A/'],
      ['a', '/'],
      ['x', '/A/B/'],
      ['y', '/A/'],
    ]);
  });

  it.each([
    { name: 'two folders', files: [dir('a', 'b'), dir('b', 'a'), doc('x', 'a')], at: 'b' },
    { name: 'a folder in itself', files: [dir('a', 'a')], at: 'a' },
  ])('fails on a cycle: $name', async ({ files, at }) => {
    await expect(updateAlmanacFileStorageEntries(manifest('alm', '1', files), context())).rejects.toThrow(`Cyclic Almanac parent hierarchy at ${at}`);
  });

  it('gives the event loop a turn every 500 steps with a cancellation check around it', async () => {
    const files = Array.from({ length: 600 }, (_, i) => doc(`d${i}`, 'alm'));
    const nextTurn = vi.fn(() => Promise.resolve());
    await updateAlmanacFileStorageEntries(manifest('alm', '1', files), context({ nextTurn }));
    // 600 copies and 600 entries: turns at counts 500 and 1000.
    expect(nextTurn).toHaveBeenCalledTimes(2);

    let canceled = false;
    const cancelled = updateAlmanacFileStorageEntries(
      manifest('alm', '1', files),
      context({
        nextTurn: async () => void (canceled = true),
        checkCanceled: () => {
          if (canceled) throw new Error('canceled');
        },
      }),
    );
    await expect(cancelled).rejects.toThrow('canceled');
  });
});

describe('comparing the stored and the new entries', () => {
  const base = doc('a', 'alm', { title: 'A', path: '/', tags: [{ name: 't1', color: '111111' }, { name: 't2', color: '222222' }] });
  it.each([
    { name: 'nothing changed', next: { ...base }, changed: false },
    { name: 'tags in another order', next: { ...base, tags: [...(base.tags ?? [])].reverse() }, changed: false },
    { name: 'a tag of another colour', next: { ...base, tags: [{ name: 't1', color: '999999' }, { name: 't2', color: '222222' }] }, changed: true },
    { name: 'a tag with its keys in another order', next: { ...base, tags: [{ color: '111111', name: 't1' }, { name: 't2', color: '222222' }] }, changed: true },
    { name: 'one tag less', next: { ...base, tags: [{ name: 't1', color: '111111' }] }, changed: true },
    { name: 'another title', next: { ...base, title: 'B' }, changed: true },
    { name: 'another validity', next: { ...base, validTo: '2030-01-01' }, changed: true },
    { name: 'another checksum (content)', next: { ...base, checksum: 'c-new' }, changed: true },
    { name: 'another folder', next: { ...base, parentUuid: 'f' }, changed: true },
    { name: 'a folder renamed above it', next: { ...base, path: '/Renamed/' }, changed: true },
    { name: 'only the size', next: { ...base, size: 99 }, changed: false },
    { name: 'only the type', next: { ...base, fileType: 'docx' }, changed: false },
  ])('$name', async ({ next, changed }) => {
    const result = await compareAlmanacs([base], [next], () => Promise.resolve());
    expect(result).toEqual({ addedEntries: [], removedEntries: [], metadataChangedEntries: changed ? [next] : [] });
  });

  it('an entry stored without a path is no change for its path alone', async () => {
    const { path: _path, ...old } = base;
    const result = await compareAlmanacs([old], [base], () => Promise.resolve());
    expect(result.metadataChangedEntries).toEqual([]);
  });

  it('finds added and removed entries by uuid, in order, and yields every 500 steps but the last', async () => {
    const old = Array.from({ length: 250 }, (_, i) => doc(`o${i}`, 'alm'));
    const next = [...old.slice(10), doc('n1', 'alm'), doc('n2', 'alm')];
    const turn = vi.fn(() => Promise.resolve());
    const result = await compareAlmanacs(old, next, turn);
    expect(result.addedEntries.map((e) => e.uuid)).toEqual(['n1', 'n2']);
    expect(result.removedEntries.map((e) => e.uuid)).toEqual(old.slice(0, 10).map((e) => e.uuid));
    expect(turn).toHaveBeenCalledTimes(1); // 742 steps
    const exact = vi.fn(() => Promise.resolve());
    await compareAlmanacs(Array.from({ length: 200 }, (_, i) => doc(`e${i}`, 'alm')), Array.from({ length: 100 }, (_, i) => doc(`e${i}`, 'alm')), exact);
    expect(exact).not.toHaveBeenCalled(); // the 500th step is the last
  });
});
