import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { CleanUpFilesService } from '../../core/clean-up/clean-up-files.service';
import { FakeHost } from '../../testing/fake-host';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { DocumentOwnershipRepository } from '../ownership/document-ownership.repository';
import { LegacyDataMigrationService } from './legacy-data-migration.service';

const P = '1_7_';
const file = (uuid: string, extra: Record<string, unknown> = {}) => ({ uuid, name: `${uuid}.pdf`, parentUuid: 'alm', size: 10, fileType: 'pdf', ...extra });
const row = (checksum: string, scope: string, usageCount: number) => ({ checksum, scope, usageCount });

let host: FakeHost;
let logger: RecordingLogger;
beforeEach(() => {
  host = FakeHost.install();
  logger = new RecordingLogger();
});
afterEach(() => host.uninstall());

async function setUp(stored: Record<string, unknown>, rows: ReturnType<typeof row>[] = [], cleanUp?: Partial<CleanUpFilesService>) {
  const kv = new FakeKeyValueStore(stored);
  TestBed.configureTestingModule({
    providers: [
      provideFakeKeyValueStore(kv),
      provideRecordingLogger(logger),
      ...(cleanUp ? [{ provide: CleanUpFilesService, useValue: cleanUp }] : []),
    ],
  });
  const repository = TestBed.inject(DocumentOwnershipRepository);
  if (rows.length > 0) await repository.replaceRows(rows);
  return { kv, repository, migration: TestBed.inject(LegacyDataMigrationService) };
}

const snapshot = (kv: FakeKeyValueStore) => Object.fromEntries([...kv.entries].sort(([a], [b]) => a.localeCompare(b)));

describe('LegacyDataMigrationService.initialize', () => {
  it('completes at once and changes nothing without legacy keys', async () => {
    const stored = { [`${P}files`]: [file('a')], currentUser: { id: 1 } };
    const { kv, migration, repository } = await setUp(stored, [row('x', '1_7', 1)]);
    await migration.initialize();
    expect([migration.completed(), migration.failed(), snapshot(kv), await repository.readAll()]).toEqual([true, false, stored, [row('x', '1_7', 1)]]);
  });

  it('replaces all ownership rows with the legacy ones, dropping counts of 0 or less, and removes the key', async () => {
    const legacy = [['abc', [['1_7', 2], ['2_7', 1], ['3_7', 0]]], ['def', [['1_7', -1]]]];
    const { kv, migration, repository } = await setUp({ documentOwnershipTracker: legacy }, [row('old', '9_9', 4)]);
    await migration.initialize();
    expect(await repository.readAll()).toEqual([row('abc', '1_7', 2), row('abc', '2_7', 1)]);
    expect(kv.entries.has('documentOwnershipTracker')).toBe(false);
    expect(logger.entries.find((e) => e.text.startsWith('Converted 2 document ownerships.'))?.text).toContain('abc (3_7: 0), def (1_7: -1)');
  });

  it('converts a user: list, index entries over it, the first timetable almanac on demand; old keys go', async () => {
    const { kv, migration } = await setUp({
      [`${P}fileIdentifiers`]: JSON.stringify(['a', 'b', 'missing']),
      [`${P}files_a`]: file('a', { title: 'new', needsConfirmation: true, confirmationRequest: { requestId: 1 } }),
      [`${P}files_b`]: file('b'),
      [`${P}files`]: [file('a', { title: 'old' }), file('kept')],
      [`${P}almanacIdentifiers`]: JSON.stringify(['news', 'gone', 'tt1', 'tt2']),
      [`${P}almanac_news`]: { path: 'customer/news/', files: [file('n')] },
      [`${P}almanac_tt1`]: { path: 'trainschedules/2024/', files: [file('dir', { fileType: 'dir' }), file('t1')] },
      [`${P}almanac_tt2`]: { path: 'trainschedules/2025/', files: [file('t2')] },
      ['abc_fileIdentifiers']: JSON.stringify(['z']),
      ['2_7_files_z']: file('z'),
    });
    await migration.initialize();

    expect(kv.entries.get(`${P}files`)).toEqual([
      file('a', { title: 'new' }),
      file('kept'),
      file('b'),
      file('dir', { fileType: 'dir' }),
      file('t1', { onDemand: true }),
    ]);
    expect([`${P}fileIdentifiers`, `${P}files_a`, `${P}files_b`].filter((key) => kv.entries.has(key))).toEqual([]);
    expect(['abc_fileIdentifiers', `${P}almanac_tt1`, `${P}almanacIdentifiers`].every((key) => kv.entries.has(key))).toBe(true);
    expect(logger.entries.map((e) => e.text)).toContain('Converted 5 files for 1_7_.');
  });

  it('gives the same result when run again after being cut off before the old keys went', async () => {
    const stored = { [`${P}fileIdentifiers`]: JSON.stringify(['a']), [`${P}files_a`]: file('a'), [`${P}almanacIdentifiers`]: JSON.stringify(['t']), [`${P}almanac_t`]: { path: 'trainschedules/', files: [file('t')] } };
    const first = await setUp(stored);
    first.kv.failingKeys.set(`${P}files_a`, new Error('killed'));
    await expect(first.migration.initialize()).rejects.toThrow('killed');
    const list = first.kv.entries.get(`${P}files`);
    TestBed.resetTestingModule();

    const again = await setUp(snapshot(first.kv));
    await again.migration.initialize();
    expect([again.kv.entries.get(`${P}files`), again.kv.entries.has(`${P}files_a`)]).toEqual([list, false]);
  });

  it.each([
    { name: 'ownership not a list', stored: { documentOwnershipTracker: { abc: 1 } }, text: 'Invalid legacy document ownership data.' },
    { name: 'ownership entry not a pair', stored: { documentOwnershipTracker: [['abc']] }, text: 'Invalid legacy document ownership entry.' },
    { name: 'ownership checksum not text', stored: { documentOwnershipTracker: [[1, []]] }, text: 'Invalid legacy document ownership entry.' },
    { name: 'ownership scope not a pair', stored: { documentOwnershipTracker: [['abc', [['1_7', 1, 2]]]] }, text: 'Invalid legacy document ownership scope.' },
    { name: 'ownership count fractional', stored: { documentOwnershipTracker: [['abc', [['1_7', 1.5]]]] }, text: 'Invalid legacy document ownership count.' },
    { name: 'ownership count as text', stored: { documentOwnershipTracker: [['abc', [['1_7', '2']]]] }, text: 'Invalid legacy document ownership count.' },
    { name: 'ownership count unsafe', stored: { documentOwnershipTracker: [['abc', [['1_7', 2 ** 53]]]] }, text: 'Invalid legacy document ownership count.' },
    { name: 'index not text', stored: { [`${P}fileIdentifiers`]: ['a'] }, text: `Invalid legacy index: ${P}fileIdentifiers` },
    { name: 'index not JSON', stored: { [`${P}fileIdentifiers`]: '[a' }, text: `Invalid legacy index: ${P}fileIdentifiers` },
    { name: 'index of numbers', stored: { [`${P}fileIdentifiers`]: '[1]' }, text: `Invalid legacy index: ${P}fileIdentifiers` },
    { name: 'file list not a list', stored: { [`${P}fileIdentifiers`]: '[]', [`${P}files`]: {} }, text: 'Invalid file collection.' },
    { name: 'listed file malformed', stored: { [`${P}fileIdentifiers`]: '[]', [`${P}files`]: [{ uuid: 'a' }] }, text: 'Invalid legacy file.' },
    { name: 'indexed file without parent', stored: { [`${P}fileIdentifiers`]: '["a"]', [`${P}files_a`]: { uuid: 'a', name: 'a', size: 1 } }, text: 'Invalid legacy file.' },
    { name: 'indexed file with size as text', stored: { [`${P}fileIdentifiers`]: '["a"]', [`${P}files_a`]: file('a', { size: '1' }) }, text: 'Invalid legacy file.' },
    { name: 'almanac index malformed', stored: { [`${P}fileIdentifiers`]: '[]', [`${P}almanacIdentifiers`]: '{}' }, text: `Invalid legacy index: ${P}almanacIdentifiers` },
    { name: 'almanac without path', stored: { [`${P}fileIdentifiers`]: '[]', [`${P}almanacIdentifiers`]: '["t"]', [`${P}almanac_t`]: { files: [] } }, text: 'Invalid legacy almanac.' },
    { name: 'timetable file malformed', stored: { [`${P}fileIdentifiers`]: '[]', [`${P}almanacIdentifiers`]: '["t"]', [`${P}almanac_t`]: { path: 'trainschedules/', files: [{}] } }, text: 'Invalid legacy file.' },
  ])('$name fails with its text and changes nothing', async ({ stored, text }) => {
    const { kv, migration, repository } = await setUp(stored, [row('old', '9_9', 4)]);
    await expect(migration.initialize()).rejects.toThrow(text);
    expect([migration.failed(), migration.completed(), snapshot(kv), await repository.readAll()]).toEqual([true, false, snapshot(new FakeKeyValueStore(stored)), [row('old', '9_9', 4)]]);
    expect(logger.entries.some((e) => e.level === 'error' && e.context === 'LegacyDataMigrationService' && e.text === 'initialize')).toBe(true);
  });

  it('fails when the keys cannot be listed, and later calls share the first run', async () => {
    const { kv, migration } = await setUp({});
    kv.keys = async () => null as unknown as string[];
    const first = migration.initialize();
    expect(migration.initialize()).toBe(first);
    await expect(first).rejects.toThrow('Could not enumerate local storage.');
  });
});

describe('LegacyDataMigrationService.resetLocalData', () => {
  it('deletes the ownership database first, then the folder, then the keys', async () => {
    const order: string[] = [];
    const { kv, migration, repository } = await setUp({ a: 1 }, [row('x', '1_7', 1)], {
      deleteAllFiles: async () => {
        order.push(`files (database file ${host.files.readBytes('databases/tamorlink-ownerships.db') ? 'left' : 'gone'})`);
      },
    });
    const clear = kv.clear.bind(kv);
    kv.clear = async () => {
      order.push('keys');
      await clear();
    };
    await migration.resetLocalData();
    expect([order, kv.entries.size, await repository.readAll()]).toEqual([['files (database file gone)', 'keys'], 0, []]);
  });

  it('tries every step and then fails with the collected failures', async () => {
    const { kv, migration } = await setUp({ a: 1 }, [], { deleteAllFiles: () => Promise.reject(new Error('busy')) });
    const reset = migration.resetLocalData();
    expect(migration.resetting()).toBe(true);
    const error = await reset.catch((e: unknown) => e);
    expect(error).toBeInstanceOf(AggregateError);
    expect([(error as AggregateError).message, (error as AggregateError).errors.map(String)]).toEqual(['Could not reset all local data.', ['Error: busy']]);
    expect([kv.entries.size, migration.resetFailed(), migration.resetting()]).toEqual([0, true, false]);
  });

  it('a second call while one runs returns at once', async () => {
    let release: () => void = () => undefined;
    const deleteAllFiles = vi.fn(() => new Promise<void>((resolve) => (release = resolve)));
    const { migration } = await setUp({}, [], { deleteAllFiles });
    const first = migration.resetLocalData();
    await vi.waitFor(() => expect(deleteAllFiles).toHaveBeenCalled());
    await migration.resetLocalData();
    release();
    await first;
    expect(deleteAllFiles).toHaveBeenCalledTimes(1);
  });
});
