import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { User } from '../../core/user/user';
import { UserStore } from '../../core/user/user.store';
import { FakeHost } from '../../testing/fake-host';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { Dossier, type DossierData } from '../dossiers/dossier';
import { DossierStore } from '../dossiers/dossier.store';
import { FavoritesStore } from './favorites.store';

const ann: User = { id: 1, syncDevice: {} };
const bob: User = { id: 2, syncDevice: {} };
const key = (user: User, name: string) => `${user.id}_7_${name}`;
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

let host: FakeHost;
let logger: RecordingLogger;
beforeEach(() => {
  host = FakeHost.install();
  logger = new RecordingLogger();
});
afterEach(() => host.uninstall());

async function setUp(stored: Record<string, unknown> = {}, user: User | null = ann) {
  const kv = new FakeKeyValueStore({ ...(user ? { currentUser: user, customerProfile: { customerId: 7 } } : {}), ...stored });
  TestBed.configureTestingModule({ providers: [provideFakeKeyValueStore(kv), provideTextsAsKeys(), provideRecordingLogger(logger)] });
  const users = TestBed.inject(UserStore);
  const favorites = TestBed.inject(FavoritesStore);
  const dossiers = TestBed.inject(DossierStore);
  await vi.waitFor(() => expect([favorites.initialized(), dossiers.initialized()]).toEqual([true, true]));
  const switchTo = async (next: User) => {
    await users.setUser(next);
    await users.setCustomerProfile({ customerId: 7 });
    TestBed.tick();
    await vi.waitFor(() => expect([favorites.loaded(), dossiers.loaded(), users.userProfile()?.userId]).toEqual([true, true, next.id]));
  };
  return { kv, users, favorites, dossiers, switchTo };
}

const debugTexts = () => logger.entries.filter((e) => e.level === 'debug').map((e) => e.text);

describe('FavoritesStore', () => {
  type Favorites = InstanceType<typeof FavoritesStore>;
  it.each<{ name: string; start: string[]; run: (f: Favorites) => Promise<void>; list: string[]; writes: number }>([
    { name: 'adds in order', start: ['a'], run: (f) => f.addFavorite('b'), list: ['a', 'b'], writes: 1 },
    { name: 'adding twice keeps one and writes once', start: [], run: async (f) => { await f.addFavorite('a'); await f.addFavorite('a'); }, list: ['a'], writes: 1 },
    { name: 'removes', start: ['a', 'b'], run: (f) => f.removeFavorite('a'), list: ['b'], writes: 1 },
    { name: 'removing a missing one still writes', start: ['a'], run: (f) => f.removeFavorite('x'), list: ['a'], writes: 1 },
    { name: 'toggles on', start: ['a'], run: (f) => f.toggleFavorite('b'), list: ['a', 'b'], writes: 1 },
    { name: 'toggles off', start: ['a', 'b'], run: (f) => f.toggleFavorite('a'), list: ['b'], writes: 1 },
    { name: 'unawaited double toggle ends where it started', start: ['a'], run: (f) => Promise.all([f.toggleFavorite('b'), f.toggleFavorite('b')]).then(() => undefined), list: ['a'], writes: 2 },
    { name: 'unawaited adds both count', start: [], run: (f) => Promise.all([f.addFavorite('a'), f.addFavorite('b')]).then(() => undefined), list: ['a', 'b'], writes: 2 },
    { name: 'removes all', start: ['a', 'b'], run: (f) => f.removeAllFavorites(), list: [], writes: 1 },
  ])('$name', async ({ start, run, list, writes }) => {
    const { favorites, kv } = await setUp({ [key(ann, 'favorites')]: start });
    const set = vi.spyOn(kv, 'set');
    await run(favorites);
    expect([favorites.favorites(), kv.entries.get(key(ann, 'favorites')), set.mock.calls.length]).toEqual([list, list, writes]);
    expect(list.every((uuid) => favorites.isFavorite(uuid))).toBe(true);
  });

  it('is undefined without a user and rejects writes with their texts', async () => {
    const { favorites } = await setUp({}, null);
    expect(favorites.favorites()).toBeUndefined();
    await expect(favorites.addFavorite('a')).rejects.toThrow('No user profile, cannot add favorite.');
    await expect(favorites.removeFavorite('a')).rejects.toThrow('No user profile, cannot remove favorite.');
    await expect(favorites.removeAllFavorites()).rejects.toThrow('No user profile, cannot remove all favorites.');
    expect(debugTexts()).toContain('No user profile, cannot remove all favorites.');
  });

  it('a failed write rejects and leaves the shown list', async () => {
    const { favorites, kv } = await setUp({ [key(ann, 'favorites')]: ['a'] });
    kv.failingKeys.set(key(ann, 'favorites'), new Error('disk full'));
    await expect(favorites.addFavorite('b')).rejects.toThrow('disk full');
    expect(favorites.favorites()).toEqual(['a']);
  });

  it('keeps profiles apart', async () => {
    const { favorites, switchTo, kv } = await setUp({ [key(ann, 'favorites')]: ['a'], [key(bob, 'favorites')]: ['b'] });
    await switchTo(bob);
    expect(favorites.favorites()).toEqual(['b']);
    await favorites.addFavorite('c');
    await switchTo(ann);
    expect([favorites.favorites(), kv.entries.get(key(bob, 'favorites'))]).toEqual([['a'], ['b', 'c']]);
  });

  it('a stored value that is no list of uuids fails the load but ends it', async () => {
    const { favorites } = await setUp({ [key(ann, 'favorites')]: 'a' });
    expect([favorites.error(), favorites.initialized()]).toEqual(['Could not initialize FavoritesStore.', true]);
    expect(logger.entries.some((e) => e.level === 'error' && e.text === 'Could not initialize favorites store.')).toBe(true);
  });
});

describe('Dossier', () => {
  const item = (uid: string, file: string, page: number) => ({ uid, fileStorageEntryUuid: file, pageIndex: page, addedAt: new Date(0) });
  it('holds a page once and finds and removes items', () => {
    const folder = new Dossier({ uid: 'd', name: 'N', createdAt: new Date(0), dossierItems: [] });
    expect([folder.addDossierItem(item('i1', 'f', 0)), folder.addDossierItem(item('i2', 'f', 0)), folder.addDossierItem(item('i3', 'f', 1))]).toEqual([true, false, true]);
    expect([folder.hasDossierItem('f', 1), folder.hasDossierItem('g', 0), folder.findDossierItem('f', 0)?.uid]).toEqual([true, false, 'i1']);
    expect([folder.removeDossierItem('i1'), folder.removeDossierItem('i1')]).toEqual([true, false]);
    expect(folder.getDossierData().dossierItems.map((i) => i.uid)).toEqual(['i3']);
  });
});

describe('DossierStore', () => {
  const storedFolder = (uid: string, name: string, items: DossierData['dossierItems'] = []): DossierData => ({
    uid,
    name,
    createdAt: new Date(2024, 0, 2, 3, 4, 5),
    dossierItems: items,
  });

  it('creates, renames, fills and removes folders, storing dates as dates', async () => {
    const { dossiers, kv } = await setUp();
    const uid = await dossiers.addDossier('Brakes');
    const other = await dossiers.addDossier('Signals');
    expect(uid).toMatch(UUID_V4);
    await dossiers.addDossierItem(uid, 'file-a', 2);
    await dossiers.addDossierItem(uid, 'file-a', 2);
    await dossiers.addDossierItem(other, 'file-a', 2);
    await dossiers.editDossier(uid, 'Brakes 2');

    const folder = dossiers.dossierMap()?.get(uid);
    expect([folder?.name, folder?.dossierItems.length, dossiers.countDossierItem('file-a', 2), dossiers.hasDossierItem('file-a', 3)]).toEqual(['Brakes 2', 1, 2, false]);
    const stored = kv.entries.get(key(ann, 'dossiers')) as DossierData[];
    expect(stored.find((d) => d.uid === uid)).toEqual({ uid, name: 'Brakes 2', createdAt: folder?.createdAt, dossierItems: folder?.dossierItems });
    expect(stored[0].createdAt).toBeInstanceOf(Date);
    expect(stored[0].dossierItems[0]).toEqual({ uid: expect.stringMatching(UUID_V4), fileStorageEntryUuid: 'file-a', pageIndex: 2, addedAt: expect.any(Date) });

    await dossiers.removeDossierItem(uid, folder!.dossierItems[0].uid);
    await dossiers.removeDossier(other);
    expect([dossiers.countDossierItem('file-a', 2), dossiers.dossiers().map((d) => d.name)]).toEqual([0, ['Brakes 2']]);
  });

  it('reads stored folders back with their dates and lists them in locale order', async () => {
    const { dossiers } = await setUp({ [key(ann, 'dossiers')]: [storedFolder('1', 'b'), storedFolder('2', 'A'), storedFolder('3', 'a')] });
    expect(dossiers.dossiers().map((d) => d.name)).toEqual(['a', 'A', 'b']);
    expect(dossiers.dossierMap()?.get('1')?.createdAt).toEqual(new Date(2024, 0, 2, 3, 4, 5));
  });

  type Store = InstanceType<typeof DossierStore>;
  it.each<{ name: string; run: (d: Store) => Promise<unknown>; debug?: string }>([
    { name: 'renaming a missing folder', run: (d) => d.editDossier('nope', 'x'), debug: 'Dossier with uid nope not found, cannot rename.' },
    { name: 'adding to a missing folder', run: (d) => d.addDossierItem('nope', 'f', 0), debug: 'Dossier with uid nope not found, cannot add dossier item.' },
    { name: 'removing an item of a missing folder', run: (d) => d.removeDossierItem('nope', 'i') },
    { name: 'removing a missing item', run: (d) => d.removeDossierItem('1', 'nope') },
    { name: 'adding a page already held', run: (d) => d.addDossierItem('1', 'f', 0) },
  ])('$name writes nothing', async ({ run, debug }) => {
    const items = [{ uid: 'i', fileStorageEntryUuid: 'f', pageIndex: 0, addedAt: new Date(0) }];
    const { dossiers, kv } = await setUp({ [key(ann, 'dossiers')]: [storedFolder('1', 'x', items)] });
    const set = vi.spyOn(kv, 'set');
    await run(dossiers);
    expect(set).not.toHaveBeenCalled();
    if (debug) expect(debugTexts()).toContain(debug);
  });

  it('without a user: undefined, add rejects, the others log and write nothing', async () => {
    const { dossiers, kv } = await setUp({}, null);
    const set = vi.spyOn(kv, 'set');
    expect(dossiers.dossierMap()).toBeUndefined();
    await expect(dossiers.addDossier('x')).rejects.toThrow('No user profile, cannot add dossier.');
    await dossiers.removeAllDossiers();
    await dossiers.editDossier('1', 'y');
    await dossiers.addDossierItem('1', 'f', 0);
    await dossiers.removeDossierItem('1', 'i');
    expect(set).not.toHaveBeenCalled();
    expect(debugTexts()).toEqual(expect.arrayContaining([
      'No user profile, cannot remove dossier.',
      'No user profile, cannot rename dossier.',
      'No user profile, cannot add dossier item.',
    ]));
  });

  it('two unawaited additions to one folder both land', async () => {
    const { dossiers, kv } = await setUp({ [key(ann, 'dossiers')]: [storedFolder('1', 'x')] });
    await Promise.all([dossiers.addDossierItem('1', 'f', 0), dossiers.addDossierItem('1', 'f', 1)]);
    expect((kv.entries.get(key(ann, 'dossiers')) as DossierData[])[0].dossierItems.map((i) => i.pageIndex)).toEqual([0, 1]);
  });

  it('a failed write rejects and leaves the shown folder unchanged', async () => {
    const { dossiers, kv } = await setUp({ [key(ann, 'dossiers')]: [storedFolder('1', 'x')] });
    const shown = dossiers.dossierMap()?.get('1');
    kv.failingKeys.set(key(ann, 'dossiers'), new Error('disk full'));
    await expect(dossiers.addDossierItem('1', 'f', 0)).rejects.toThrow('disk full');
    expect([dossiers.dossierMap()?.get('1'), shown?.dossierItems.length]).toEqual([shown, 0]);
  });

  it('keeps profiles apart and removes all of one', async () => {
    const { dossiers, switchTo, kv } = await setUp({ [key(ann, 'dossiers')]: [storedFolder('1', 'ann')], [key(bob, 'dossiers')]: [storedFolder('2', 'bob')] });
    await switchTo(bob);
    expect(dossiers.dossiers().map((d) => d.name)).toEqual(['bob']);
    await dossiers.removeAllDossiers();
    await switchTo(ann);
    expect([dossiers.dossiers().map((d) => d.name), kv.entries.get(key(bob, 'dossiers'))]).toEqual([['ann'], []]);
  });
});
