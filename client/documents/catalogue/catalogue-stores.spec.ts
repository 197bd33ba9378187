import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { TranslocoService } from '@jsverse/transloco';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { DateService } from '../../core/clock/date.service';
import { ConfigurationStore } from '../../core/configuration/configuration.store';
import type { User } from '../../core/user/user';
import { UserStore } from '../../core/user/user.store';
import { FakeHost } from '../../testing/fake-host';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import type { DocumentOwnershipRow } from '../ownership/document-ownership-row';
import { DocumentOwnershipTrackerService } from '../ownership/document-ownership-tracker.service';
import { DocumentOwnershipRepository } from '../ownership/document-ownership.repository';
import { AlmanacStore } from './almanac.store';
import type { FileEntry } from './file-entry';
import { indexByParent } from './files-by-parent';
import { FilesStore } from './files.store';

const ann: User = { id: 1, syncDevice: {} };
const bob: User = { id: 2, syncDevice: {} };
const annProfile = { userId: 1, customerId: 7 };
const key = (user: User, name: string) => `${user.id}_7_${name}`;
const entry = (uuid: string, checksum?: string, extra: Partial<FileEntry> = {}): FileEntry => ({
  uuid,
  parentUuid: 'alm',
  name: uuid,
  fileType: 'pdf',
  ...(checksum ? { checksum } : {}),
  ...extra,
});

let host: FakeHost;
let logger: RecordingLogger;
beforeEach(() => {
  host = FakeHost.install();
  logger = new RecordingLogger();
});
afterEach(() => host.uninstall());

async function setUp(stored: Record<string, unknown> = {}) {
  const kv = new FakeKeyValueStore({ currentUser: ann, customerProfile: { customerId: 7 }, ...stored });
  TestBed.configureTestingModule({
    providers: [
      provideFakeKeyValueStore(kv),
      provideTextsAsKeys(),
      provideRecordingLogger(logger),
      { provide: DateService, useValue: { localToday: signal(new Date(2024, 2, 5)), currentMinute: signal(0) } },
    ],
  });
  const users = TestBed.inject(UserStore);
  const almanacs = TestBed.inject(AlmanacStore);
  const files = TestBed.inject(FilesStore);
  const tracker = TestBed.inject(DocumentOwnershipTrackerService);
  const configuration = TestBed.inject(ConfigurationStore);
  await vi.waitFor(() => expect(users.initialized()).toBe(true));
  await vi.waitFor(() => expect([almanacs.initialized(), files.initialized()]).toEqual([true, true]));
  const settle = async () => {
    TestBed.tick();
    for (let i = 0; i < 20; i++) await Promise.resolve();
    TestBed.tick();
  };
  const switchTo = async (user: User) => {
    await users.setUser(user);
    await users.setCustomerProfile({ customerId: 7 });
    await settle();
    await vi.waitFor(() => expect([users.userProfile()?.userId, files.loaded(), almanacs.loaded()]).toEqual([user.id, true, true]));
  };
  const available = () => Object.fromEntries(files.files().map((file) => [file.uuid, file.isAvailable]));
  return { kv, users, almanacs, files, tracker, configuration, settle, switchTo, available };
}

/** Holds every `set` of the key-value store until released. */
function holdWrites(kv: FakeKeyValueStore) {
  let release: () => void = () => undefined;
  const held = new Promise<void>((resolve) => (release = resolve));
  const set = kv.set.bind(kv);
  kv.set = async (name: string, value: unknown) => {
    await held;
    return set(name, value);
  };
  return release;
}

describe('AlmanacStore', () => {
  it('loads the manifests its index names, skipping missing ones, and keeps the index as JSON text', async () => {
    const manifest = { identifier: 'a', version: 3, path: 'data/customer/news/', files: [entry('x')] };
    const { almanacs, kv } = await setUp({
      [key(ann, 'almanacIdentifiers')]: JSON.stringify(['a', 'gone']),
      [key(ann, 'almanac_a')]: manifest,
    });
    expect([...(almanacs.almanacs()?.keys() ?? [])]).toEqual(['a']);
    expect([...(almanacs.almanacIdentifiers() ?? [])]).toEqual(['a', 'gone']);

    await almanacs.addAlmanac({ identifier: 'k', path: '/safety/brakes', files: [], isKnowledgeAlmanac: true });
    await almanacs.addAlmanac({ identifier: 'k2', path: 'brakes', files: [], isKnowledgeAlmanac: true });
    await almanacs.deleteAlmanac('a');
    expect(kv.entries.get(key(ann, 'almanacIdentifiers'))).toBe('["gone","k","k2"]');
    expect(kv.entries.get(key(ann, 'almanac_k'))).toMatchObject({ path: '/safety/brakes/' });
    expect(kv.entries.has(key(ann, 'almanac_a'))).toBe(false);
    expect(almanacs.knowledgeAlmanacs().map((k) => [k.knowledgeGroupName, k.knowledgeName])).toEqual([
      ['safety', 'brakes'],
      ['Kenntnisgruppe', 'brakes'],
    ]);
  });

  it.each([
    { lookup: 'customer/news', stored: 'data/customer/news/' },
    { lookup: '/customer/news', stored: 'data/customer/news/' },
    { lookup: 'data/customer/news', stored: 'data/customer/news/' },
    { lookup: 'trainschedules/x', stored: 'trainschedules/x/' },
    { lookup: 'trainschedules', stored: 'trainschedules/' },
    { lookup: 'userfilebox', stored: 'userfilebox/' },
    { lookup: 'customer', stored: 'data/customer/news/', found: false },
    { lookup: 'news', stored: 'data/customer/news/', found: false },
  ])('finds the manifest stored at $stored by $lookup', async ({ lookup, stored, found = true }) => {
    const { almanacs } = await setUp();
    await almanacs.addAlmanac({ identifier: 'a', path: stored, files: [] });
    expect(almanacs.getAlmanacByPath(lookup)?.identifier).toBe(found ? 'a' : undefined);
  });

  it('fails a load of malformed stored data with its error', async () => {
    const { almanacs } = await setUp({ [key(ann, 'almanacIdentifiers')]: '{not json' });
    expect(almanacs.error()).toBe('Could not init Almanac store.');
    expect(logger.texts('error')).toContain('AlmanacStore: Could not init Almanac store.');
  });

  it('writes a manifest that ends after a profile switch under the old profile only', async () => {
    const { almanacs, kv, switchTo } = await setUp();
    const release = holdWrites(kv);
    const adding = almanacs.addAlmanac({ identifier: 'a', path: 'p', files: [] });
    release();
    await switchTo(bob);
    await adding;
    expect(kv.entries.get(key(ann, 'almanacIdentifiers'))).toBe('["a"]');
    expect(almanacs.almanacs()?.size).toBe(0);
  });
});

describe('FilesStore', () => {
  it('stores entries stripped, one per uuid, and shows the availability computed now', async () => {
    const { files, kv, tracker, available } = await setUp();
    await tracker.addFileOwnership('c1', annProfile);
    await files.addOrUpdateFiles(
      [
        entry('a', 'c1', { isAvailable: false, needsConfirmation: true } as Partial<FileEntry>),
        entry('b', 'c2', { isAvailable: true, downloaded: true } as Partial<FileEntry>),
        entry('dir'),
        entry('a', 'c1', { title: 'later' }),
      ],
      true,
    );
    expect(kv.entries.get(key(ann, 'files'))).toEqual([entry('a', 'c1', { title: 'later' }), entry('b', 'c2'), entry('dir')]);
    expect(available()).toEqual({ a: true, b: false, dir: undefined });
    await files.removeFiles([entry('b')]);
    expect(files.files().map((f) => f.uuid)).toEqual(['a', 'dir']);
  });

  it.each([
    { strict: true, thrown: 'Missing user profile or file collection', logged: [] },
    { strict: false, thrown: undefined, logged: ['FilesStore: No user profile available, aborting addFiles request'] },
  ])('without a user, strict $strict', async ({ strict, thrown, logged }) => {
    const { files, users, kv, settle } = await setUp();
    await users.setUser(null);
    await settle();
    const result = await files.addOrUpdateFiles([entry('a')], strict).then(
      () => undefined,
      (e: Error) => e.message,
    );
    expect(result).toBe(thrown);
    expect(logger.texts('error')).toEqual(logged);
    expect([...kv.entries.keys()].filter((k) => k.endsWith('_files'))).toEqual([]);
  });

  it('keeps the availability of the run’s start while a synchronisation runs', async () => {
    const { files, tracker, configuration, settle, switchTo, available } = await setUp();
    await files.addOrUpdateFiles([entry('a', 'c1'), entry('b', 'c2'), entry('c', 'c3')]);
    await tracker.addFileOwnership('c3', annProfile);
    const unchanged = files.files()[0];

    configuration.setSyncRunning(true);
    await settle();
    await tracker.addFileOwnership('c1', annProfile);
    await tracker.addFileOwnership('c2', annProfile);
    await tracker.removeFileOwnership('c3', annProfile);
    const duringRun = available();
    files.showChangedAvailability('c2');
    const afterOwnChange = available();
    await switchTo(bob);
    const otherProfile = available();
    await switchTo(ann);
    configuration.setSyncRunning(false);
    await settle();

    expect([duringRun, afterOwnChange, otherProfile, available()]).toEqual([
      { a: false, b: false, c: true },
      { a: false, b: true, c: true },
      {},
      { a: true, b: true, c: false },
    ]);
    expect(files.files()[0]).not.toBe(unchanged);
    // Copies whose availability held keep their identity.
    const before = files.files();
    await tracker.addFileOwnership('other', annProfile);
    expect(files.files().every((file, i) => file === before[i])).toBe(true);
  });

  it('shows nothing as available for another profile during a run until it ends', async () => {
    const bobProfile = { userId: 2, customerId: 7 };
    const { files, tracker, configuration, settle, switchTo, available } = await setUp({
      [key(bob, 'files')]: [entry('a', 'c1')],
    });
    await tracker.addFileOwnership('c1', bobProfile);
    configuration.setSyncRunning(true);
    await settle();
    await switchTo(bob);
    const during = available();
    configuration.setSyncRunning(false);
    await settle();
    expect([during, available()]).toEqual([{ a: false }, { a: true }]);
    expect(files.initialized()).toBe(true);
  });

  it('takes stored validity titles out again and logs the repair', async () => {
    const { kv, files } = await setUp({
      [key(ann, 'files')]: [entry('a', 'c1', { title: 'laFileValidity.today' }), entry('b', 'c2', { title: 'Kept' })],
    });
    await vi.waitFor(() => expect(logger.texts('info')).toContain('FilesStore: Repaired daily la documents validity information in store.'));
    expect(kv.entries.get(key(ann, 'files'))).toEqual([entry('a', 'c1'), entry('b', 'c2', { title: 'Kept' })]);
    expect(files.files().map((f) => f.title)).toEqual([undefined, 'Kept']);
  });

  it('writes an update that ends after a profile switch under the old profile only', async () => {
    const { kv, files, switchTo } = await setUp({ [key(bob, 'files')]: [entry('bobs')] });
    const release = holdWrites(kv);
    const writing = files.addOrUpdateFiles([entry('anns')]);
    release();
    await switchTo(bob);
    await writing;
    expect(kv.entries.get(key(ann, 'files'))).toEqual([entry('anns')]);
    expect(files.files().map((f) => f.uuid)).toEqual(['bobs']);
  });

  it('runs writes one after another, so none loses another’s entries', async () => {
    const { files, kv } = await setUp();
    await Promise.all([files.addOrUpdateFiles([entry('a')]), files.addOrUpdateFiles([entry('b')]), files.removeFiles([entry('a')])]);
    expect(kv.entries.get(key(ann, 'files'))).toEqual([entry('b')]);
  });

  it.each([
    { lang: 'de', expected: ['Bahn', 'oase', 'Öl', 'Zug'] },
    { lang: 'en', expected: ['Bahn', 'oase', 'Öl', 'Zug'] },
  ])('sorts favourites by name ignoring case and accents ($lang)', async ({ lang, expected }) => {
    const { files, settle } = await setUp();
    TestBed.inject(TranslocoService).setActiveLang(lang);
    await files.addOrUpdateFiles(['Zug', 'Öl', 'oase', 'Bahn'].map((name) => entry(name, undefined, { name, isRemoteFavorite: true })));
    await settle();
    expect(files.remoteFavoriteFiles().map((f) => f.name)).toEqual(expected);
  });
});

describe('FilesStore after a change of ownership', () => {
  const bobProfile = { userId: 2, customerId: 7 };
  type World = Awaited<ReturnType<typeof setUp>>;
  /** Folders, entries in three parents, and two entries per checksum (c0 … c{n/2-1}). */
  const catalogue = (size: number) =>
    Array.from({ length: size }, (_, i) => (i % 9 === 0 ? entry(`dir${i}`) : entry(`u${i}`, `c${i % (size / 2)}`, { parentUuid: `p${i % 3}` })));
  /** Ann holds both uses of every even checksum, Bob one use of every third. */
  const rowsFor = (files: readonly FileEntry[]): DocumentOwnershipRow[] => {
    const checksums = [...new Set(files.flatMap((file) => (file.checksum ? [file.checksum] : [])))];
    return checksums.flatMap((checksum) => {
      const n = Number(checksum.slice(1));
      return [
        ...(n % 2 === 0 ? [{ checksum, scope: '1_7', usageCount: 2 }] : []),
        ...(n % 3 === 0 ? [{ checksum, scope: '2_7', usageCount: 1 }] : []),
      ];
    });
  };
  const changes: { change: string; checksums: string[]; run: (world: World) => Promise<unknown> }[] = [
    { change: 'a release of one of two uses', checksums: ['c2'], run: ({ tracker }) => tracker.removeFileOwnership('c2', annProfile) },
    { change: 'the release of the row', checksums: ['c4'], run: ({ tracker }) => tracker.removeFileOwnership('c4', annProfile, true) },
    {
      change: 'releases together',
      checksums: ['c0', 'c2', 'c6'],
      run: ({ tracker }) => Promise.all(['c0', 'c2', 'c6'].map((checksum) => tracker.removeFileOwnership(checksum, annProfile, true))),
    },
    { change: 'a booking', checksums: ['c1'], run: ({ tracker }) => tracker.addFileOwnership('c1', annProfile) },
    {
      change: 'bookings together',
      checksums: ['c1', 'c3', 'c5'],
      run: ({ tracker }) => Promise.all(['c1', 'c3', 'c5'].map((checksum) => tracker.addFileOwnership(checksum, annProfile, 2))),
    },
    {
      change: 'a replacement',
      checksums: ['c2', 'new'],
      run: async ({ files, tracker }) => {
        const replaced = files.files().find((file) => file.checksum === 'c2')!;
        await files.addOrUpdateFiles([{ ...replaced, checksum: 'new' }]);
        await tracker.addFileOwnership('new', annProfile);
        await tracker.removeFileOwnership('c2', annProfile);
      },
    },
    { change: 'another scope’s booking', checksums: ['c1'], run: ({ tracker }) => tracker.addFileOwnership('c1', bobProfile) },
  ];
  const when = ['outside a run', 'during a run', 'during a run, changed by the user'] as const;
  const cases = [12, 600].flatMap((size) => changes.flatMap((change) => when.map((moment) => ({ size, moment, ...change }))));

  /** What building everything again from the stored list and the ownership rows gives. */
  const rebuilt = (world: World, owned: (checksum: string) => boolean) => {
    const shown = (world.files.storedFiles() ?? []).map((file) => ({ ...file, isAvailable: file.checksum ? owned(file.checksum) : undefined }));
    return { files: shown, map: [...new Map(shown.map((file) => [file.uuid, file]))], byParent: [...indexByParent(shown)] };
  };
  const derived = (world: World) => ({ files: [...world.files.files()], map: [...world.files.filesMap()], byParent: [...world.files.filesByParent()] });
  const ownedNow = (world: World) => (checksum: string) => (world.tracker.documentOwnershipRepository()?.get(checksum)?.get('1_7') ?? 0) > 0;

  it.each(cases)('$change among $size entries, $moment: as built anew', async ({ size, moment, checksums, run }) => {
    const stored = catalogue(size);
    const world = await setUp({ [key(ann, 'files')]: stored });
    await TestBed.inject(DocumentOwnershipRepository).replaceRows(rowsFor(stored));
    await world.tracker.refreshDocumentOwnership();
    await world.settle();
    const atStart = new Set([...(world.tracker.documentOwnershipRepository() ?? [])].filter(([, scopes]) => (scopes.get('1_7') ?? 0) > 0).map(([c]) => c));
    if (moment !== 'outside a run') {
      world.configuration.setSyncRunning(true);
      await world.settle();
    }
    const before = derived(world);
    expect(before).toEqual(rebuilt(world, (checksum) => atStart.has(checksum)));

    await run(world);
    if (moment === 'during a run, changed by the user') checksums.forEach((checksum) => world.files.showChangedAvailability(checksum));
    await world.settle();

    const live = ownedNow(world);
    const shown =
      moment === 'during a run'
        ? (checksum: string) => atStart.has(checksum)
        : moment === 'outside a run'
          ? live
          : (checksum: string) => (checksums.includes(checksum) ? live(checksum) : atStart.has(checksum));
    const after = derived(world);
    expect(after).toEqual(rebuilt(world, shown));
    // Entries of other checksums keep their identity.
    const previous = new Map(before.files.map((file) => [file.uuid, file]));
    const untouched = after.files.filter((file) => !checksums.includes(file.checksum ?? ''));
    expect(untouched.every((file) => previous.get(file.uuid) === file)).toBe(true);

    world.configuration.setSyncRunning(false);
    await world.settle();
    expect(derived(world)).toEqual(rebuilt(world, live));
  });
});
