import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { FakeHost } from '../../testing/fake-host';
import { sqlEngine } from '../../testing/fake-sql';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import type { UserProfile } from '../../core/user/user-profile';
import type { DocumentOwnershipRow } from './document-ownership-row';
import { DocumentOwnershipTrackerService } from './document-ownership-tracker.service';
import { DocumentOwnershipRepository } from './document-ownership.repository';

const DB = 'databases/tamorlink-ownerships.db';
const ann: UserProfile = { userId: 1, customerId: 7 };
const bob: UserProfile = { userId: 2, customerId: 7 };

let host: FakeHost;
let logger: RecordingLogger;
beforeEach(() => {
  host = FakeHost.install();
  logger = new RecordingLogger();
});
afterEach(() => host.uninstall());

function services() {
  TestBed.configureTestingModule({ providers: [provideRecordingLogger(logger)] });
  return { tracker: TestBed.inject(DocumentOwnershipTrackerService), repository: TestBed.inject(DocumentOwnershipRepository) };
}

/** What the database file on "disk" holds. */
async function fileContent(): Promise<{ rows: DocumentOwnershipRow[]; version: number; objects: string[] }> {
  const bytes = host.files.readBytes(DB);
  if (!bytes) throw new Error('no database file');
  const db = new (await sqlEngine()).Database(bytes);
  try {
    const rows = db.exec('SELECT checksum, scope, usage_count FROM document_ownership ORDER BY checksum, scope');
    const version = db.exec('PRAGMA user_version')[0].values[0][0] as number;
    const objects = db.exec("SELECT type || ' ' || name FROM sqlite_master ORDER BY name")[0].values.map((v) => String(v[0]));
    return {
      rows: (rows[0]?.values ?? []).map(([checksum, scope, usageCount]) => ({ checksum, scope, usageCount }) as DocumentOwnershipRow),
      version,
      objects,
    };
  } finally {
    db.close();
  }
}

function copyAsRows(copy: ReadonlyMap<string, ReadonlyMap<string, number>> | undefined): DocumentOwnershipRow[] {
  return [...(copy ?? new Map<string, ReadonlyMap<string, number>>())]
    .flatMap(([checksum, scopes]) => [...scopes].map(([scope, usageCount]) => ({ checksum, scope, usageCount })))
    .sort((a, b) => (a.checksum + a.scope < b.checksum + b.scope ? -1 : 1));
}

const row = (checksum: string, scope: string, usageCount: number) => ({ checksum, scope, usageCount });

type Tracker = DocumentOwnershipTrackerService;
const steps: { name: string; run: (t: Tracker) => Promise<unknown>; result: unknown; rows: DocumentOwnershipRow[] }[] = [
  { name: 'a first use starts at 1', run: (t) => t.addFileOwnership('A', ann), result: true, rows: [row('A', '1_7', 1)] },
  { name: 'another use adds 1', run: (t) => t.addFileOwnership('A', ann), result: true, rows: [row('A', '1_7', 2)] },
  { name: 'a count sets the row', run: (t) => t.addFileOwnership('A', ann, 5), result: true, rows: [row('A', '1_7', 5)] },
  {
    name: 'another scope gets its own row',
    run: (t) => t.addFileOwnership('A', bob),
    result: true,
    rows: [row('A', '1_7', 5), row('A', '2_7', 1)],
  },
  {
    name: 'a count on a new row',
    run: (t) => t.addFileOwnership('B', ann, 2),
    result: true,
    rows: [row('A', '1_7', 5), row('A', '2_7', 1), row('B', '1_7', 2)],
  },
  {
    name: 'the last release of a shared checksum keeps the file',
    run: (t) => t.removeFileOwnership('A', bob),
    result: false,
    rows: [row('A', '1_7', 5), row('B', '1_7', 2)],
  },
  {
    name: 'a release counts down',
    run: (t) => t.removeFileOwnership('B', ann),
    result: false,
    rows: [row('A', '1_7', 5), row('B', '1_7', 1)],
  },
  { name: 'the last use frees the file', run: (t) => t.removeFileOwnership('B', ann), result: true, rows: [row('A', '1_7', 5)] },
  { name: 'releasing what nobody owns frees it', run: (t) => t.removeFileOwnership('C', ann), result: true, rows: [row('A', '1_7', 5)] },
  {
    name: 'releasing what only another scope owns keeps it',
    run: (t) => t.removeFileOwnership('A', bob),
    result: false,
    rows: [row('A', '1_7', 5)],
  },
  { name: 'removeAll drops the row whatever its count', run: (t) => t.removeFileOwnership('A', ann, true), result: true, rows: [] },
];

describe('document ownership on SQLite', () => {
  it('counts uses as booked, and the copy equals the file after every step', async () => {
    const { tracker } = services();
    for (const step of steps) {
      await expect(step.run(tracker), step.name).resolves.toBe(step.result);
      expect((await fileContent()).rows, step.name).toEqual(step.rows);
      expect(copyAsRows(tracker.documentOwnershipRepository()), step.name).toEqual(step.rows);
      for (const { checksum, scope } of step.rows) {
        await expect(tracker.hasFileOwnership(checksum, scope === '1_7' ? ann : bob)).resolves.toBe(true);
      }
    }
    await expect(tracker.hasFileOwnership('A', ann)).resolves.toBe(false);
    expect(logger.texts('error')).toEqual([]);
  });

  it('names the orphans of a scope and removes a scope keeping the others', async () => {
    const { tracker, repository } = services();
    await repository.replaceRows([row('A', '1_7', 1), row('A', '2_7', 3), row('B', '1_7', 2), row('C', '1_7', 1)]);
    await tracker.refreshDocumentOwnership();
    await expect(tracker.getOrphanedFileChecksumsForUser(ann)).resolves.toEqual(['B', 'C']);
    await expect(tracker.getOrphanedFileChecksumsForUser(bob)).resolves.toEqual([]);
    await tracker.removeAllFileOwnershipsForUser(ann);
    expect(copyAsRows(tracker.documentOwnershipRepository())).toEqual([row('A', '2_7', 3)]);
    expect((await fileContent()).rows).toEqual([row('A', '2_7', 3)]);
    await repository.replaceRows([]);
    await expect(repository.readAll()).resolves.toEqual([]);
  });

  it('ends un-awaited interleaved changes as their sequential replay does', async () => {
    const script: ((t: Tracker) => Promise<unknown>)[] = [
      (t) => t.addFileOwnership('A', ann),
      (t) => t.addFileOwnership('A', bob),
      (t) => t.removeFileOwnership('A', ann),
      (t) => t.addFileOwnership('B', ann, 4),
      (t) => t.hasFileOwnership('A', ann),
      (t) => t.removeFileOwnership('B', ann),
      (t) => t.removeAllFileOwnershipsForUser(bob),
      (t) => t.addFileOwnership('A', ann),
      (t) => t.getOrphanedFileChecksumsForUser(ann),
      (t) => t.removeFileOwnership('B', ann),
    ];
    const { tracker } = services();
    const together = await Promise.all(script.map((step) => step(tracker)));
    const rowsTogether = (await fileContent()).rows;

    host.uninstall();
    host = FakeHost.install();
    TestBed.resetTestingModule();
    const replay = services().tracker;
    const oneByOne: unknown[] = [];
    for (const step of script) oneByOne.push(await step(replay));

    // hasFileOwnership answers from the copy at once, so only the changes are compared in order.
    expect(together.filter((_, i) => i !== 4)).toEqual(oneByOne.filter((_, i) => i !== 4));
    expect(rowsTogether).toEqual((await fileContent()).rows);
    expect(rowsTogether).toEqual([row('A', '1_7', 1), row('B', '1_7', 2)]);
  });
});

describe('bookings while other changes run', () => {
  it('go to the database together, each answered, and end as one by one', async () => {
    const { tracker } = services();
    await tracker.addFileOwnership('A', ann);
    const before = host.callsOf('plugin:sql|select').length;
    const bookings = [
      tracker.addFileOwnership('A', ann),
      tracker.addFileOwnership('B', ann, 3),
      tracker.addFileOwnership('A', bob, 2),
      tracker.addFileOwnership('C', bob),
      tracker.removeFileOwnership('A', ann),
      tracker.addFileOwnership('A', ann, 7),
      tracker.addFileOwnership('D', ann),
    ];
    await expect(Promise.all(bookings)).resolves.toEqual([true, true, true, true, false, true, true]);
    const rows = [row('A', '1_7', 7), row('A', '2_7', 2), row('B', '1_7', 3), row('C', '2_7', 1), row('D', '1_7', 1)];
    expect((await fileContent()).rows).toEqual(rows);
    expect(copyAsRows(tracker.documentOwnershipRepository())).toEqual(rows);
    // The four before the removal in one call, the removal, the two after it in one.
    expect(host.callsOf('plugin:sql|select').length - before).toBe(3);
  });

  it('releases go to the database together too; a second release of the same checksum waits for the group before it', async () => {
    const { tracker, repository } = services();
    await repository.replaceRows([row('A', '1_7', 2), row('A', '2_7', 1), row('B', '1_7', 1), row('C', '1_7', 5), row('D', '2_7', 1)]);
    await tracker.refreshDocumentOwnership();
    const before = host.callsOf('plugin:sql|select').length;
    const releases = [
      tracker.addFileOwnership('E', ann),
      tracker.removeFileOwnership('A', ann),
      tracker.removeFileOwnership('B', ann),
      tracker.removeFileOwnership('C', ann, true),
      tracker.removeFileOwnership('D', ann),
      tracker.removeFileOwnership('A', ann),
      tracker.removeFileOwnership('A', bob),
    ];
    await expect(Promise.all(releases)).resolves.toEqual([true, false, true, true, false, false, true]);
    const rows = [row('D', '2_7', 1), row('E', '1_7', 1)];
    expect((await fileContent()).rows).toEqual(rows);
    expect(copyAsRows(tracker.documentOwnershipRepository())).toEqual(rows);
    // The booking, the four releases after it, then each further release of A on its own.
    expect(host.callsOf('plugin:sql|select').length - before).toBe(4);
  });

  it('releases that fail together fail each caller and keep the copy', async () => {
    const { tracker } = services();
    await Promise.all([tracker.addFileOwnership('A', ann), tracker.addFileOwnership('B', ann)]);
    host.fail('plugin:sql|select', 'error returned from database: (code: 13) database or disk is full', (args) => String(args['query']).startsWith('DELETE'));
    const pending = tracker.addFileOwnership('C', ann);
    const results = await Promise.allSettled([tracker.removeFileOwnership('A', ann), tracker.removeFileOwnership('B', ann, true)]);
    await pending;
    expect(results.map((result) => result.status)).toEqual(['rejected', 'rejected']);
    expect(logger.texts('error').filter((text) => text.endsWith('Failed to remove file ownership.'))).toHaveLength(2);
    expect(copyAsRows(tracker.documentOwnershipRepository())).toEqual([row('A', '1_7', 1), row('B', '1_7', 1), row('C', '1_7', 1)]);
  });

  it('fail together, each with its own diagnostics, and keep the copy', async () => {
    const { tracker } = services();
    await tracker.addFileOwnership('A', ann);
    host.fail('plugin:sql|select', 'error returned from database: (code: 13) database or disk is full', (args) => String(args['query']).startsWith('INSERT'));
    const results = await Promise.all(['u1', 'u2', 'u3'].map((fileUid, i) => tracker.addFileOwnership(`C${i}`, ann, undefined, { fileUid })));
    expect(results).toEqual([false, false, false]);
    expect(logger.entries.filter((entry) => entry.text === 'Failed to add file ownership.').map((entry) => (entry.data as { fileUid?: string }).fileUid)).toEqual(['u1', 'u2', 'u3']);
    expect(copyAsRows(tracker.documentOwnershipRepository())).toEqual([row('A', '1_7', 1)]);
  });
});

describe('the ownership database file', () => {
  it('creates the schema on a fresh file and changes nothing when reopened', async () => {
    const { repository } = services();
    await expect(repository.readAll()).resolves.toEqual([]);
    const fresh = await fileContent();
    expect(fresh.version).toBe(1);
    expect(fresh.objects).toEqual([
      'table document_ownership',
      'view document_ownership_removal',
      'view document_ownership_replacement',
      'trigger document_ownership_decrement',
      'trigger document_ownership_replace',
      'index sqlite_autoindex_document_ownership_1',
    ].sort((a, b) => a.split(' ')[1].localeCompare(b.split(' ')[1])));
    await repository.add('A', '1_7');

    TestBed.resetTestingModule();
    host.sql.handlers['plugin:sql|close']!({ db: host.sql.loaded()[0] });
    const again = services().repository;
    await expect(again.readAll()).resolves.toEqual([row('A', '1_7', 1)]);
    expect(await fileContent()).toEqual({ ...fresh, rows: [row('A', '1_7', 1)] });
  });

  const unopenable = [
    { name: 'a newer version', text: 'Unsupported document ownership database version: 2', version: 2 },
    { name: 'a file that is no database', text: 'error returned from database: file is not a database', version: undefined },
  ];
  async function unopenableFile(version: number | undefined): Promise<Uint8Array> {
    let bytes: Uint8Array;
    if (version === undefined) {
      bytes = new TextEncoder().encode('these are the notes of somebody, not a database at all. '.repeat(20));
    } else {
      const db = new (await sqlEngine()).Database();
      db.exec(`CREATE TABLE other (x); INSERT INTO other VALUES (1); PRAGMA user_version = ${version};`);
      bytes = db.export();
      db.close();
    }
    host.files.writeFile(DB, bytes);
    return bytes;
  }

  it.each(unopenable)('a wipe deletes $name unopened, with its companion files', async ({ version }) => {
    await unopenableFile(version);
    for (const suffix of ['-wal', '-shm', '-journal']) host.files.writeFile(DB + suffix, 'companion');
    const { tracker } = services();
    await expect(tracker.hasFileOwnership('A', ann)).rejects.toThrow('Could not init documentOwnershipTracker');

    await tracker.clearDocumentOwnership();

    expect(host.files.list()).toEqual(['databases/']);
    expect(host.sql.loaded()).toEqual([]);
    expect(logger.texts('warn')).toEqual([
      'DesktopDocumentOwnershipSqliteService: The document ownership database cannot be opened; its files are deleted unopened.',
    ]);
  });

  it.each(unopenable)('refuses $name and leaves the file as it was', async ({ text, version }) => {
    const bytes = await unopenableFile(version);
    const { tracker, repository } = services();

    await expect(tracker.hasFileOwnership('A', ann)).rejects.toThrow('Could not init documentOwnershipTracker');
    const failure = repository.add('A', '1_7');
    await expect(failure).rejects.toSatisfy((e: unknown) => String(e instanceof Error ? e.message : e) === text);
    await expect(tracker.addFileOwnership('A', ann)).resolves.toBe(false);
    expect(host.files.readBytes(DB)).toEqual(bytes);
    expect(host.sql.loaded()).toEqual([]);
    expect(logger.texts('error')).toContain('DesktopDocumentOwnershipSqliteService: Failed to add file ownership in SQLite.');
    expect(logger.texts('error')).toContain('DocumentOwnershipTrackerService: Failed to load document ownerships from storage.');
  });

  it('opens again after a failed opening, and the tracker reads again after a failed first read', async () => {
    let failures = 1;
    host.fail('plugin:sql|load', 'error returned from database: (code: 5) database is locked', () => failures-- > 0);
    const { tracker } = services();
    await expect(tracker.hasFileOwnership('A', ann)).rejects.toThrow('Could not init documentOwnershipTracker');
    expect(tracker.documentOwnershipRepository()).toBeUndefined();

    await expect(tracker.addFileOwnership('A', ann)).resolves.toBe(true);
    await expect(tracker.hasFileOwnership('A', ann)).resolves.toBe(true);
    expect(copyAsRows(tracker.documentOwnershipRepository())).toEqual([row('A', '1_7', 1)]);
  });

  it('keeps the copy and reports false when a booking fails, with the caller’s diagnostics', async () => {
    const { tracker } = services();
    await tracker.addFileOwnership('A', ann);
    const full = 'error returned from database: (code: 13) database or disk is full';
    const changes = (args: { query?: unknown }) => /^(INSERT|DELETE)/.test(String(args.query));
    host.fail('plugin:sql|execute', full, changes).fail('plugin:sql|select', full, changes);
    await expect(tracker.addFileOwnership('A', ann, 3, { syncRunId: 'run-1', fileUid: 'u1' })).resolves.toBe(false);
    await expect(tracker.removeFileOwnership('A', ann)).rejects.toBe('error returned from database: (code: 13) database or disk is full');
    expect(copyAsRows(tracker.documentOwnershipRepository())).toEqual([row('A', '1_7', 1)]);
    const failure = logger.entries.find((entry) => entry.text === 'Failed to add file ownership.');
    expect(failure?.data).toMatchObject({ syncRunId: 'run-1', fileUid: 'u1', phase: 'persist_ownership', outcome: 'error' });
  });

  it.each(['clear', 'reset'] as const)('deletes the database and its companion files on %s', async (how) => {
    const { tracker, repository } = services();
    await tracker.addFileOwnership('A', ann);
    for (const suffix of ['-wal', '-shm', '-journal']) host.files.writeFile(DB + suffix, 'companion');
    host.files.writeFile('databases/other.db', 'kept');
    if (how === 'clear') await tracker.clearDocumentOwnership();
    else await repository.reset();

    expect(host.files.list()).toEqual(['databases/', 'databases/other.db']);
    expect(host.sql.loaded()).toEqual([]);
    await expect(repository.readAll()).resolves.toEqual([]);
    expect((await fileContent()).version).toBe(1);
  });

  it('resets without opening a database that was never opened', async () => {
    TestBed.configureTestingModule({ providers: [provideRecordingLogger(logger)] });
    const repository = TestBed.inject(DocumentOwnershipRepository);
    host.files.writeFile(`${DB}-journal`, 'left over');
    await repository.reset();
    expect(host.callsOf('plugin:sql|load')).toEqual([]);
    expect(host.files.list()).toEqual(['databases/']);
  });
});
