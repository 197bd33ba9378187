import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { DiagnosticError } from '../../core/diagnostics/diagnostic-error';
import { DeviceStore } from '../../core/device/device.store';
import type { User } from '../../core/user/user';
import type { UserProfile } from '../../core/user/user-profile';
import { UserStore } from '../../core/user/user.store';
import { FakeHost, type HostArgs } from '../../testing/fake-host';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import type { FileEntry } from '../catalogue/file-entry';
import { DocumentOwnershipTrackerService } from '../ownership/document-ownership-tracker.service';
import { DocumentDownloadService, documentDownloadUrl } from './document-download.service';
import { DocumentStorageService } from './document-storage.service';

const ann: UserProfile = { userId: 1, customerId: 7 };
const bob: UserProfile = { userId: 2, customerId: 7 };
const url = (checksum: string) => `https://sync.tamor-sync.test/capsules/syncmanager/backend/clientsync/downloadFile?uuid=${checksum}`;
const content = (checksum: string) => `the document ${checksum}`;

let host: FakeHost;
let logger: RecordingLogger;
beforeEach(() => {
  host = FakeHost.install();
  host.files.createRoot();
  logger = new RecordingLogger();
  host.http.reply((request) => ({ body: content(new globalThis.URL(request.url).searchParams.get('uuid') ?? '') }));
});
afterEach(() => host.uninstall());

function services(providers: unknown[] = []) {
  TestBed.configureTestingModule({ providers: [provideRecordingLogger(logger), ...(providers as never[])] });
  return { storage: TestBed.inject(DocumentStorageService), tracker: TestBed.inject(DocumentOwnershipTrackerService) };
}

const count = (tracker: DocumentOwnershipTrackerService, checksum: string, profile: UserProfile) =>
  tracker.documentOwnershipRepository()?.get(checksum)?.get(`${profile.userId}_${profile.customerId}`);

const dataFiles = () => host.files.list().filter((path) => path.startsWith('data/'));

/** A gate a scripted host reply waits at until the test opens it. */
function gate() {
  let open: () => void = () => undefined;
  const opened = new Promise<void>((resolve) => (open = resolve));
  let reached: () => void = () => undefined;
  const arrived = new Promise<void>((resolve) => (reached = resolve));
  return { opened, open, arrived, reached };
}

describe('booking a stored document', () => {
  it.each([
    { name: 'a new file counts one use', file: false, owned: undefined, usage: undefined, fetched: 1, after: 1 },
    { name: 'a new file with a count', file: false, owned: undefined, usage: 3, fetched: 1, after: 3 },
    { name: 'a file on disk is only booked', file: true, owned: 2, usage: undefined, fetched: 0, after: 3 },
    { name: 'a file on disk for another count', file: true, owned: undefined, usage: 5, fetched: 0, after: 5 },
    { name: 'a restore keeps the count', file: false, owned: 2, usage: undefined, fetched: 1, after: 2 },
    { name: 'a restore with a count sets it', file: false, owned: 2, usage: 3, fetched: 1, after: 3 },
  ])('$name', async ({ file, owned, usage, fetched, after }) => {
    const { storage, tracker } = services();
    if (file) host.files.writeFile('data/A', content('A'));
    if (owned !== undefined) await tracker.addFileOwnership('A', ann, owned);

    await storage.downloadFileFrom('A', url('A'), ann, usage);

    expect(host.http.requests).toHaveLength(fetched);
    expect(count(tracker, 'A', ann)).toBe(after);
    expect(host.files.readFile('data/A')).toBe(content('A'));
    await expect(storage.fileExistsForUser('A', ann)).resolves.toBe(true);
    await expect(storage.fileExistsForUser('A', bob)).resolves.toBe(false);
  });

  it.each(['../databases/tamorlink-ownerships.db', 'a/b', '', 'a.pdf', 'x y'])(
    'refuses the checksum %j before any request',
    async (checksum) => {
      const { storage } = services();
      const failure = await storage.downloadFileFrom(checksum, url('A'), ann).catch((e: unknown) => e);
      expect(failure).toBeInstanceOf(DiagnosticError);
      expect(failure).toMatchObject({ message: 'File download failed.', cause: { message: 'Invalid document checksum.' } });
      await expect(storage.removeFile(checksum, ann)).rejects.toThrow('File removal failed.');
      await expect(storage.fileExists(checksum)).resolves.toBe(false);
      expect(host.http.requests).toHaveLength(0);
      expect(host.callsOf('plugin:fs|remove')).toEqual([]);
    },
  );

  it('takes the word of a caller that found the file missing, and says when the file is in place before booking it', async () => {
    const { storage, tracker } = services();
    await tracker.hasFileOwnership('A', ann);
    const booking = gate();
    host.reply('plugin:sql|select', async (args: HostArgs, builtIn: () => Promise<unknown>) => {
      if (String(args['query']).startsWith('INSERT')) {
        booking.reached();
        await booking.opened;
      }
      return builtIn();
    });
    const stored: (string | undefined)[] = [];
    const download = storage.downloadFileFrom('A', url('A'), ann, 2, undefined, {}, {
      missing: true,
      onStored: () => stored.push(host.files.readFile('data/A')),
    });
    await booking.arrived;
    expect(stored).toEqual([content('A')]);
    expect(count(tracker, 'A', ann)).toBeUndefined();
    booking.open();
    await download;
    expect(count(tracker, 'A', ann)).toBe(2);
    expect(host.callsOf('plugin:fs|stat')).toEqual([]);
  });

  it('keeps the file when its booking fails, and books it with the next download', async () => {
    const { storage, tracker } = services();
    await tracker.hasFileOwnership('A', ann);
    let failures = 1;
    host.fail('plugin:sql|select', 'error returned from database: (code: 13) database or disk is full', (args) =>
      String(args['query']).startsWith('INSERT') && failures-- > 0,
    );
    const failure = await storage.downloadFileFrom('A', url('A'), ann, undefined, undefined, { syncRunId: 'r1' }).catch((e: unknown) => e);
    expect(failure).toMatchObject({
      message: 'File download failed.',
      diagnostic: { phase: 'persist_ownership', operation: 'download_file', syncRunId: 'r1' },
      cause: { message: 'File ownership could not be saved.' },
    });
    expect(host.files.readFile('data/A')).toBe(content('A'));
    expect(logger.texts('error')).toContain('DocumentStorageService: File download failed.');

    await storage.downloadFileFrom('A', url('A'), ann);
    expect(host.http.requests).toHaveLength(1);
    expect(count(tracker, 'A', ann)).toBe(1);
  });

  it('leaves nothing after a failed transfer and goes on with other downloads', async () => {
    const { storage, tracker } = services();
    host.http.reply((request) =>
      request.url.endsWith('=A') ? { status: 500 } : { body: content(new globalThis.URL(request.url).searchParams.get('uuid') ?? '') },
    );
    const results = await Promise.allSettled(['A', 'B'].map((c) => storage.downloadFileFrom(c, url(c), ann)));
    expect(results.map((r) => r.status)).toEqual(['rejected', 'fulfilled']);
    expect((results[0] as PromiseRejectedResult).reason).toMatchObject({ diagnostic: { phase: 'transfer' } });
    expect(dataFiles()).toEqual(['data/', 'data/B']);
    expect(count(tracker, 'A', ann)).toBeUndefined();
  });
});

describe('one checksum at a time', () => {
  it('makes a second download of the same checksum only book', async () => {
    const { storage, tracker } = services();
    await Promise.all([storage.downloadFileFrom('A', url('A'), ann), storage.downloadFileFrom('A', url('A'), bob)]);
    expect(host.http.requests).toHaveLength(1);
    expect([count(tracker, 'A', ann), count(tracker, 'A', bob)]).toEqual([1, 1]);
  });

  it('holds a removal until the download before it has booked, while other checksums go on', async () => {
    const { storage, tracker } = services();
    const renamed = gate();
    host.reply('plugin:http|fetch_read_body_to_file', async (args: HostArgs, builtIn: () => Promise<unknown>) => {
      const result = await builtIn();
      if (String(args['renameTo']) === 'data/A') {
        renamed.reached();
        await renamed.opened;
      }
      return result;
    });
    const download = storage.downloadFileFrom('A', url('A'), ann);
    await renamed.arrived;
    const removal = storage.removeFile('A', ann);
    await storage.downloadFileFrom('B', url('B'), ann);
    expect(count(tracker, 'B', ann)).toBe(1);
    expect(host.files.readFile('data/A')).toBe(content('A'));
    expect(host.callsOf('plugin:fs|remove')).toEqual([]);

    renamed.open();
    await download;
    await expect(removal).resolves.toBe(true);
    expect(count(tracker, 'A', ann)).toBeUndefined();
    expect(dataFiles()).toEqual(['data/', 'data/B']);
  });
});

describe('releasing stored documents', () => {
  it('deletes a file only with its last use', async () => {
    const { storage } = services();
    await storage.downloadFileFrom('A', url('A'), ann);
    await storage.downloadFileFrom('A', url('A'), bob);
    await expect(storage.removeFile('A', ann)).resolves.toBe(false);
    expect(host.files.readFile('data/A')).toBe(content('A'));
    await expect(storage.removeFile('A', bob)).resolves.toBe(true);
    expect(dataFiles()).toEqual(['data/']);
  });

  it.each([
    { name: 'is there', change: () => undefined, outcome: 'deleted', looks: 0 },
    { name: 'has gone since', change: () => host.files.delete(host.files.absolute('data/A')), outcome: 'deleted', looks: 1 },
    {
      name: 'cannot be deleted',
      change: () => host.fail('plugin:fs|remove', 'failed to remove path: data/A with error: Permission denied', () => true),
      outcome: 'File removal failed.',
      looks: 1,
    },
  ])('a removal told the file is present takes that word when it $name', async ({ change, outcome, looks }) => {
    const { storage, tracker } = services();
    await storage.downloadFileFrom('A', url('A'), ann);
    change();
    const before = host.callsOf('plugin:fs|stat').length;
    const result = await storage.removeFile('A', ann, false, { present: true }).then(
      () => 'deleted',
      (error: Error) => error.message,
    );
    expect([result, host.callsOf('plugin:fs|stat').length - before, count(tracker, 'A', ann)]).toEqual([outcome, looks, undefined]);
  });

  it('removes a user’s files that nobody else uses, then the user’s rows', async () => {
    const { storage, tracker } = services();
    for (const c of ['A', 'B', 'C']) await storage.downloadFileFrom(c, url(c), ann);
    await storage.downloadFileFrom('A', url('A'), bob);
    host.files.delete(host.files.absolute('data/C'));

    await storage.removeFilesForUser(ann);
    expect(dataFiles()).toEqual(['data/', 'data/A']);
    expect(count(tracker, 'B', ann)).toBeUndefined();
    expect(count(tracker, 'A', bob)).toBe(1);
  });

  it('keeps a file another user’s download booked after the list of the user’s files was made', async () => {
    const { storage, tracker } = services();
    await storage.downloadFileFrom('A', url('A'), ann);
    const list = tracker.getOrphanedFileChecksumsForUser.bind(tracker);
    let booking: Promise<void> | undefined;
    tracker.getOrphanedFileChecksumsForUser = async (profile) => {
      const orphans = await list(profile);
      booking = storage.downloadFileFrom('A', url('A'), bob);
      return orphans;
    };

    await storage.removeFilesForUser(ann);
    await booking;

    expect(dataFiles()).toEqual(['data/', 'data/A']);
    expect([count(tracker, 'A', ann), count(tracker, 'A', bob)]).toEqual([undefined, 1]);
  });

  it('stops, keeping the rows, when a file that still exists cannot be deleted', async () => {
    const { storage, tracker } = services();
    for (const c of ['A', 'B']) await storage.downloadFileFrom(c, url(c), ann);
    host.fail('plugin:fs|remove', 'failed to remove path: data/A with error: Permission denied', (args) => String(args['path']).endsWith('/data/A'));
    await expect(storage.removeFilesForUser(ann)).rejects.toBe('failed to remove path: data/A with error: Permission denied');
    expect(dataFiles()).toEqual(['data/', 'data/A', 'data/B']);
    expect(count(tracker, 'A', ann)).toBe(1);
  });

  it('sweeps downloads left by a kill before its first operation, and keeps files no row names', async () => {
    host.files.writeFile('data/A.0b5e8a3c-3d7e-4a8b-9f1e-2a6c7d8e9f01.download', 'half');
    host.files.writeFile('data/legacy', 'a file the legacy conversion books later');
    const { storage } = services();
    await storage.downloadFileFrom('A', url('A'), ann);
    expect(dataFiles()).toEqual(['data/', 'data/A', 'data/legacy']);
  });
});

describe('the download of one document', () => {
  const entry: FileEntry = { uuid: 'u-1', parentUuid: 'alm', name: 'x.pdf', fileType: 'pdf', checksum: 'A' };
  const user = (syncDevice: User['syncDevice']) => ({ id: 1, syncDevice }) as User;

  it.each([
    { name: 'an ordinary entry', entry, secret: 's3cret', action: 'downloadFile', query: 'syncDeviceIdCode=D1&syncSecret=s3cret&uuid=u-1' },
    {
      name: 'a timetable entry',
      entry: { ...entry, rootFsEntryName: 'train-schedule-data' },
      secret: 's3cret',
      action: 'downloadTrainscheduleFile',
      query: 'syncDeviceIdCode=D1&syncSecret=s3cret&uuid=u-1',
    },
    {
      name: 'values that would change the query',
      entry: { ...entry, uuid: 'u&x=1' },
      secret: 'a b&c=d',
      action: 'downloadFile',
      query: 'syncDeviceIdCode=D1&syncSecret=a%20b%26c%3Dd&uuid=u%26x%3D1',
    },
  ])('forms the address of $name', ({ entry, secret, action, query }) => {
    expect(documentDownloadUrl('sync.tamor-sync.test', 'D1', secret, entry)).toBe(
      `https://sync.tamor-sync.test/capsules/syncmanager/backend/clientsync/${action}?${query}`,
    );
  });

  it('books the entry’s usage count, and forms no address while a credential is missing', async () => {
    const currentUser = signal<User | undefined>(user({ serverUrl: 'sync.tamor-sync.test', syncSecret: 's3cret' }));
    const { tracker } = services([
      { provide: UserStore, useValue: { currentUser, userProfile: signal(ann) } },
      { provide: DeviceStore, useValue: { deviceIdCode: signal('D1') } },
    ]);
    const downloads = TestBed.inject(DocumentDownloadService);

    await expect(downloads.downloadFile(entry, 2)).resolves.toBe(true);
    expect(count(tracker, 'A', ann)).toBe(2);
    expect(downloads.runningDownloads()).toBe(0);

    host.http.reply({ status: 404 });
    await expect(downloads.downloadFile({ ...entry, checksum: 'B', uuid: 'u-2' }, 1)).resolves.toBe(false);
    expect(logger.entries.find((e) => e.text === 'Document download failed.')?.data).toMatchObject({ fileUid: 'u-2' });
    expect(JSON.stringify(logger.entries.map((e) => String((e.data as { error?: Error })?.error?.cause ?? '')))).not.toContain('s3cret');

    currentUser.set(user({ serverUrl: 'sync.tamor-sync.test' }));
    expect(downloads.getDownloadUrl(entry)).toBe('');
    await expect(downloads.downloadFile(entry, 1)).resolves.toBe(false);
    await expect(downloads.downloadFile({ ...entry, checksum: undefined }, 1)).resolves.toBe(false);
  });
});
