import { TestBed } from '@angular/core/testing';
import { defer, switchMap } from 'rxjs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { DiagnosticError } from '../../core/diagnostics/diagnostic-error';
import type { FileEntry } from '../../documents/catalogue/file-entry';
import { IdentityPagesStore } from '../../identity/identity-pages.store';
import { type HostArgs } from '../../testing/fake-host';
import { SynchronizationCancelledError } from '../sync-errors';
import { ANN, type AlmanacBed, DEVICE, SECRET, type ServedAlmanac, bytesOf, document, filesOf, folder, setUpAlmanacBed } from '../testing/almanac-test-bed';

let bed: AlmanacBed;
beforeEach(async () => {
  bed = await setUpAlmanacBed();
});
afterEach(() => {
  bed.host.uninstall();
  TestBed.resetTestingModule();
});

const almanac = (identifier: string, path: string, files: FileEntry[], version = '1'): ServedAlmanac => ({ identifier, version, path, files });
const errorsOf = (task: { getErrors(): Map<string, string[]> }) => Object.fromEntries(task.getErrors());
const uuids = (entries: readonly { file: FileEntry }[]) => entries.map((entry) => entry.file.uuid);
const storedFiles = () => bed.files.files().map((entry) => entry.uuid).sort();

function everyone(version = '1', files?: FileEntry[]) {
  return almanac(
    'alm-a',
    'data/documents/everyone/',
    files ?? [folder('rules', 'alm-a', 'Regeln'), document('handbook', 'rules'), document('notice-a', 'alm-a', 'c-shared'), document('gone-later', 'alm-a')],
    version,
  );
}
const group = (version = '1', files = [document('notice-b', 'alm-b', 'c-shared'), document('roster', 'alm-b')]) =>
  almanac('alm-b', 'data/documents/groups/north/', files, version);
const timetables = () =>
  almanac('alm-tt', 'trainschedules/de/', [folder('year', 'alm-tt'), document('re1', 'year'), document('loose', '', 'c-loose')]);
const system = () => almanac('system', 'data/system/', [document('sys', 'system')]);

describe('the almanac task over several runs', () => {
  it('takes the manifests asked for early: only those it needs, each once, and again for other credentials', async () => {
    const requested = () => bed.server.manifestRequests.map((request) => `${request.identifier} ${request.authorization}`);
    bed.server.almanacs = [everyone(), group()];
    bed.server.listedOnly = [{ identifier: 'software', version: '1', path: 'data/software/' }];
    await bed.run({ early: DEVICE });
    expect(requested()).toEqual([`alm-a Bearer ${SECRET}`, `alm-b Bearer ${SECRET}`]);
    expect(bed.dataFiles()).toEqual(filesOf('c-handbook', 'c-shared', 'c-gone-later', 'c-roster'));

    bed.server.manifestRequests.length = 0;
    bed.server.almanacs = [everyone(), group('2')];
    await bed.run({ early: DEVICE });
    expect(requested()).toEqual([`alm-b Bearer ${SECRET}`]);

    // Asked with a secret the task no longer holds: dropped, and asked again in the task's turn.
    bed.server.manifestRequests.length = 0;
    bed.server.almanacs = [everyone('2'), group('2')];
    await bed.run({ early: { ...DEVICE, syncSecret: 'old-secret' } });
    expect(requested()).toEqual(['alm-a Bearer old-secret', `alm-a Bearer ${SECRET}`]);
  });

  it('brings, changes, moves and withdraws documents, and then finds everything up to date', async () => {
    bed.server.almanacs = [everyone(), group(), timetables(), system()];
    bed.server.listedOnly = [{ identifier: 'software', version: '9', path: 'data/software/' }];

    // First run: one download per checksum, the shared one booked twice; timetables only without parent.
    let task = await bed.run();
    expect(errorsOf(task)).toEqual({});
    expect(bed.server.manifestRequests.map((r) => r.identifier)).toEqual(['alm-a', 'alm-b', 'alm-tt', 'system']);
    expect(bed.server.manifestRequests.every((r) => r.authorization === `Bearer ${SECRET}`)).toBe(true);
    expect(bed.downloads().sort()).toEqual(['gone-later', 'handbook', 'loose', 'notice-a', 'roster', 'sys']);
    expect(bed.dataFiles()).toEqual(filesOf('c-gone-later', 'c-handbook', 'c-loose', 'c-shared', 'c-roster', 'c-sys'));
    expect(bed.counts()).toEqual({ 'c-gone-later': 1, 'c-handbook': 1, 'c-loose': 1, 'c-shared': 2, 'c-roster': 1, 'c-sys': 1 });
    const handbook = bed.files.getFileByUuid('handbook');
    expect(handbook).toMatchObject({ path: '/Regeln/', identityGroup: 'everyone' });
    expect(bed.files.getFileByUuid('re1')).toMatchObject({ onDemand: true, rootFsEntryName: 'train-schedule-data' });
    expect(bed.almanacs.almanacs()?.get('alm-a')).not.toHaveProperty('root');
    expect([...(bed.almanacs.almanacs()?.keys() ?? [])]).toEqual(['alm-a', 'alm-b', 'alm-tt', 'system']);
    let [report] = bed.reports.syncReports();
    await bed.reports.setActiveSyncReport(report);
    expect(bed.reports.selectedSyncReportDetail()?.map((s) => [s.almanacName, uuids(s.filesAdded)])).toEqual([
      ['everyone', ['handbook', 'notice-a', 'gone-later']],
      ['north', ['notice-b', 'roster']],
      ['de', ['re1', 'loose']],
    ]);

    // Second run: the group almanac takes over "roster" from nowhere and "notice-a" from alm-a,
    // alm-a changes the content of the handbook and renames its folder, and drops "gone-later".
    bed.server.manifestRequests.length = 0;
    bed.host.http.requests.length = 0;
    bed.server.almanacs = [
      group('2', [document('notice-b', 'alm-b', 'c-shared'), document('roster', 'alm-b'), document('notice-a', 'alm-b', 'c-shared')]),
      everyone('2', [folder('rules', 'alm-a', 'Regelwerk'), document('handbook', 'rules', 'c-handbook-2')]),
      timetables(),
      system(),
    ];
    task = await bed.run();
    expect(errorsOf(task)).toEqual({});
    expect(bed.server.manifestRequests.map((r) => r.identifier)).toEqual(['alm-b', 'alm-a']);
    expect(bed.downloads()).toEqual(['handbook']);
    expect(bed.dataFiles()).toEqual(filesOf('c-handbook-2', 'c-loose', 'c-shared', 'c-roster', 'c-sys'));
    expect(bed.counts()).toEqual({ 'c-handbook-2': 1, 'c-loose': 1, 'c-shared': 2, 'c-roster': 1, 'c-sys': 1 });
    expect(bed.files.getFileByUuid('handbook')).toMatchObject({ checksum: 'c-handbook-2', path: '/Regelwerk/', isAvailable: true });
    expect(bed.files.getFileByUuid('notice-a')).toMatchObject({ parentUuid: 'alm-b', isAvailable: true });
    expect(storedFiles()).toEqual(['handbook', 'loose', 'notice-a', 'notice-b', 're1', 'roster', 'rules', 'sys', 'year']);
    [report] = bed.reports.syncReports();
    await bed.reports.setActiveSyncReport(report);
    expect(
      bed.reports.selectedSyncReportDetail()?.map((s) => [s.almanacIdentifier, uuids(s.filesAdded), uuids(s.filesDeleted), uuids(s.filesWithMetaDataChanges)]),
    ).toEqual([
      ['alm-b', ['notice-a'], [], []],
      ['alm-a', [], ['notice-a', 'gone-later'], ['handbook']],
    ]);

    // Third run: the group almanac is withdrawn with the entry it took over, and the shared document goes.
    bed.server.almanacs = [everyone('3', [folder('rules', 'alm-a', 'Regelwerk'), document('handbook', 'rules', 'c-handbook-2')]), timetables(), system()];
    task = await bed.run();
    expect(errorsOf(task)).toEqual({});
    expect(bed.dataFiles()).toEqual(filesOf('c-handbook-2', 'c-loose', 'c-sys'));
    expect(bed.counts()).toEqual({ 'c-handbook-2': 1, 'c-loose': 1, 'c-sys': 1 });
    expect(bed.almanacs.almanacs()?.has('alm-b')).toBe(false);

    // Fourth run: nothing changed, nothing missing: no request, no report.
    bed.server.manifestRequests.length = 0;
    bed.host.http.requests.length = 0;
    bed.server.listedOnly = [];
    const reportCount = bed.reports.syncReports().length;
    await bed.run();
    expect([bed.server.manifestRequests.length, bed.host.http.requests.length, bed.reports.syncReports().length]).toEqual([0, 0, reportCount]);
    expect(bed.logger.texts('debug')).toContain('AlmanacSynchronizationTask: Everything up to date');
  });

  it('keeps a shared document for the scope that still owns it and deletes it with the last', async () => {
    bed.server.almanacs = [group()];
    await bed.run();
    await bed.tracker.addFileOwnership('c-shared', { userId: 2, customerId: 7 });
    bed.server.almanacs = [];
    await bed.run();
    expect(bed.counts()).toEqual({});
    expect(bed.counts('2_7')).toEqual({ 'c-shared': 1 });
    expect(bed.dataFiles()).toEqual(filesOf('c-shared'));
    expect(bed.files.files()).toEqual([]);
  });

  it('a withdrawal releases its documents several at a time, together in the database, and collects failures in the entries’ order', async () => {
    const files = Array.from({ length: 24 }, (_, i) => document(`d${i}`, 'alm-a', i === 5 || i === 6 ? 'c-twice' : `c-d${i}`));
    bed.server.almanacs = [almanac('alm-a', 'data/a/', files)];
    await bed.run();
    expect(bed.counts()['c-twice']).toBe(2);
    // The earlier entry's failure is the later one to happen.
    bed.host.reply('plugin:fs|remove', async (args: HostArgs, builtIn: () => Promise<unknown>) => {
      const path = String(args['path']);
      if (path.endsWith('c-d3')) await new Promise((resolve) => setTimeout(resolve, 50));
      if (path.endsWith('c-d3') || path.endsWith('c-d17')) throw 'Permission denied (os error 13)';
      return builtIn();
    });
    const releases = () => bed.host.callsOf('plugin:sql|select').filter((args) => String(args['query']).startsWith('DELETE')).length;
    const before = releases();
    bed.server.almanacs = [];
    const task = await bed.run();
    expect(errorsOf(task)).toEqual({
      FileDeleteError: ['d3.pdf with uid d3 with error: Permission denied (os error 13)', 'd17.pdf with uid d17 with error: Permission denied (os error 13)'],
    });
    expect(bed.dataFiles()).toEqual(filesOf('c-d3', 'c-d17'));
    expect(bed.counts()).toEqual({});
    // 24 releases of 23 documents in far fewer statements.
    expect(releases() - before).toBeLessThan(12);
  });

  it('finds the daily La almanac at the path of its page with the group of the user filled in', async () => {
    bed.server.almanacs = [almanac('alm-la', 'data/dailyla/north/', [folder('nord', 'alm-la', 'Nord'), document('la-1', 'nord')])];
    await bed.run();
    expect(bed.files.getFileByUuid('la-1')).toMatchObject({ identityGroup: 'dailyla', isLaFile: true, path: '/Nord/' });
    expect(TestBed.inject(IdentityPagesStore).dailyLaAlmanacIdentifier()).toBe('alm-la');
  });

  it('"software" counts but is never fetched, so the task never finds itself up to date', async () => {
    bed.server.listedOnly = [{ identifier: 'software', version: '1', path: 'data/software/' }];
    await bed.run();
    await bed.run();
    expect(bed.server.manifestRequests).toEqual([]);
    expect(bed.logger.texts('debug')).not.toContain('AlmanacSynchronizationTask: Everything up to date');
    expect(bed.reports.syncReports()).toEqual([]);
  });

  it('after an interruption behind the written entries, books nothing twice', async () => {
    bed.server.almanacs = [group()];
    await bed.run();
    // alm-a's manifest cannot be stored: its entries stay written, the manifest is fetched again.
    bed.server.almanacs = [group(), everyone()];
    bed.kv.failingKeys.set('1_7_almanac_alm-a', new Error('disk full'));
    let task = await bed.run();
    expect(errorsOf(task)).toEqual({ 'Almanac Sync Error': ['alm-a: Could not add Almanac with identifier alm-a'] });
    expect(bed.counts()['c-shared']).toBe(2);
    bed.kv.failingKeys.clear();
    task = await bed.run();
    expect(errorsOf(task)).toEqual({});
    expect(bed.counts()).toEqual({ 'c-shared': 2, 'c-roster': 1, 'c-handbook': 1, 'c-gone-later': 1 });
  });

  it('a worker fetches its next document while the last is booked, and the run ends after every booking', async () => {
    // Nine documents for eight workers: the ninth is fetched while the first waits for its booking.
    const files = Array.from({ length: 9 }, (_, i) => document(`d${i}`, 'alm-a'));
    bed.server.almanacs = [everyone('1', files)];
    let open: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (open = resolve));
    bed.host.reply('plugin:sql|select', async (args: HostArgs, builtIn: () => Promise<unknown>) => {
      if (String(args['query']).startsWith('INSERT') && JSON.stringify(args['values']).includes('c-d0')) await held;
      return builtIn();
    });
    let ended = false;
    const run = bed.run().then(() => (ended = true));
    await vi.waitFor(() => expect(bed.downloads()).toHaveLength(9));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect([ended, bed.counts()['c-d0']]).toEqual([false, undefined]);
    open();
    await run;
    expect(Object.keys(bed.counts()).sort()).toEqual(files.map((file) => file.checksum).sort());
  });

  it('a document another user keeps on disk is only booked, never fetched again', async () => {
    bed.server.almanacs = [group()];
    bed.host.files.writeFile('data/c-roster', bytesOf('c-roster'));
    await bed.tracker.addFileOwnership('c-roster', { userId: 2, customerId: 7 });
    await bed.run();
    expect(bed.downloads()).toEqual(['notice-b']);
    expect(bed.counts()).toEqual({ 'c-shared': 1, 'c-roster': 1 });
    expect(bed.dataFiles()).toEqual(filesOf('c-shared', 'c-roster'));
  });

  it('a cancellation during the downloads ends after the running transfers; what arrived stays booked', async () => {
    const files = Array.from({ length: 20 }, (_, i) => document(`d${i}`, 'alm-a'));
    bed.server.almanacs = [everyone('1', files)];
    bed.host.http.reply((request) => {
      const uuid = new globalThis.URL(request.url).searchParams.get('uuid') ?? '';
      if (uuid === 'd3') bed.canceled = true;
      return { body: bytesOf(`c-${uuid}`) };
    });
    await expect(bed.run()).rejects.toBeInstanceOf(SynchronizationCancelledError);
    const fetched = Object.keys(bed.dataFiles()).sort();
    expect(fetched.length).toBeGreaterThanOrEqual(4);
    expect(fetched.length).toBeLessThan(20);
    expect(Object.keys(bed.counts()).sort()).toEqual(fetched);
    expect(bed.reports.syncReports()).toHaveLength(1);
  });
});

describe('failures stay with their almanac or document', () => {
  const ok = () => almanac('alm-ok', 'data/ok/', [document('fine', 'alm-ok')]);
  it.each(
    [
      { name: 'a server error', fault: { status: 500 }, cause: /500/ },
      { name: 'a refused secret', fault: { status: 401 }, cause: /401/ },
      { name: 'an empty body', fault: { body: null }, cause: /Empty response body/ },
      { name: 'a manifest without files', fault: { body: { identifier: 'alm-bad', version: '1' } }, cause: /Invalid manifest field files/ },
      { name: 'an entry without a type', fault: { body: { files: [{ uuid: 'x', parentUuid: 'alm-bad', name: 'x' }] } }, cause: /files\.0\.fileType/ },
      { name: 'nothing for the stall limit', fault: { hang: true as const }, cause: /Timeout/ },
    ].flatMap((c) => [
      { ...c, way: 'asked for in its turn', early: undefined },
      { ...c, way: 'asked for early', early: DEVICE },
    ]),
  )('manifest: $name, $way', async ({ fault, cause, early }) => {
    bed.server.almanacs = [almanac('alm-bad', 'data/bad/', [document('bad', 'alm-bad')]), ok()];
    bed.server.manifestFaults.set('alm-bad', fault);
    const task = await bed.run({ early });
    expect(errorsOf(task)).toEqual({ 'Almanac Sync Error': ['alm-bad: Could not download Almanac alm-bad'] });
    const logged = bed.logger.entries.find((entry) => entry.text === 'Almanac alm-bad processing failed.');
    expect(logged?.data).toMatchObject({ phase: 'fetch_manifest', almanacUid: 'alm-bad', errorCategory: 'Almanac Sync Error' });
    expect(String((logged?.data as { error?: { message?: string } }).error?.message ?? '')).toMatch(cause);
    expect([...(bed.almanacs.almanacs()?.keys() ?? [])]).toEqual(['alm-ok']);
    expect(bed.dataFiles()).toEqual(filesOf('c-fine'));
    // Fetched again next time.
    bed.server.manifestFaults.clear();
    bed.server.manifestRequests.length = 0;
    await bed.run();
    expect(bed.server.manifestRequests.map((r) => r.identifier)).toEqual(['alm-bad']);
    expect(bed.dataFiles()).toEqual(filesOf('c-fine', 'c-bad'));
  });

  it('a cyclic hierarchy stores nothing of its almanac', async () => {
    bed.server.almanacs = [almanac('alm-bad', 'data/bad/', [folder('f1', 'f2'), folder('f2', 'f1'), document('x', 'f1')]), ok()];
    const task = await bed.run();
    expect(errorsOf(task)).toEqual({ 'Almanac Sync Error': ['alm-bad: Cyclic Almanac parent hierarchy at f2'] });
    expect(storedFiles()).toEqual(['fine']);
    expect([...(bed.almanacs.almanacs()?.keys() ?? [])]).toEqual(['alm-ok']);
  });

  it.each([
    { name: 'not found', reply: { status: 404 } },
    { name: 'a server error', reply: { status: 500 } },
    { name: 'a short body', reply: { headers: [['content-length', '999']] as [string, string][], body: 'short' } },
    { name: 'a broken connection', reply: { chunks: ['part'], failBody: 'connection reset' } },
  ])('document: $name leaves nothing and is fetched next run', async ({ reply }) => {
    bed.server.almanacs = [almanac('alm-a', 'data/a/', [document('bad', 'alm-a'), document('good', 'alm-a')])];
    bed.server.downloadFaults.set('bad', reply);
    const task = await bed.run();
    expect(errorsOf(task)).toEqual({ FileDownloadError: ['bad.pdf with uid bad with error: File download failed.'] });
    expect(bed.host.files.list().filter((path) => path.startsWith('data/'))).toEqual(['data/', 'data/c-good']);
    expect(bed.counts()).toEqual({ 'c-good': 1 });
    bed.server.downloadFaults.clear();
    await bed.run();
    expect(bed.dataFiles()).toEqual(filesOf('c-bad', 'c-good'));
  });

  it.each([
    {
      way: 'the host writes',
      fullDisk: () =>
        bed.host.reply('plugin:http|fetch_read_body_to_file', (args: HostArgs, builtIn: () => Promise<unknown>) => {
          if (!String(args['path']).includes('c-bad')) return builtIn();
          // The host gives up the body with its file.
          void bed.host.http.handlers['plugin:http|fetch_cancel_body']({ rid: args['rid'] });
          throw 'failed to write to file with error: No space left on device';
        }),
    },
    {
      way: 'the page writes chunks',
      fullDisk: () => {
        bed.host.deny('plugin:http|fetch_read_body_to_file');
        const opened = new Set<number>();
        bed.host.reply('plugin:fs|open', async (args: HostArgs, builtIn: () => Promise<unknown>) => {
          const rid = (await builtIn()) as number;
          if (String(args['path']).includes('c-bad')) opened.add(rid);
          return rid;
        });
        bed.host.fail('plugin:fs|write', 'failed to write: No space left on device (os error 28)', (args) => opened.has(args['rid'] as number));
      },
    },
  ])('a full disk fails only the document it hits when $way', async ({ fullDisk }) => {
    bed.server.almanacs = [almanac('alm-a', 'data/a/', [document('bad', 'alm-a'), document('good', 'alm-a')])];
    fullDisk();
    const task = await bed.run();
    expect(Object.keys(errorsOf(task))).toEqual(['FileDownloadError']);
    expect(bed.host.files.list().filter((path) => path.startsWith('data/'))).toEqual(['data/', 'data/c-good']);
  });

  it('a checksum the store refuses fails that document alone', async () => {
    bed.server.almanacs = [almanac('alm-a', 'data/a/', [document('bad', 'alm-a', '../escape'), document('good', 'alm-a')])];
    const task = await bed.run();
    expect(errorsOf(task)).toEqual({ FileDownloadError: ['bad.pdf with uid bad with error: File download failed.'] });
    expect(bed.dataFiles()).toEqual(filesOf('c-good'));
    expect(storedFiles()).toEqual(['bad', 'good']);
  });

  it('no error text, log record or report holds the secret', async () => {
    bed.server.almanacs = [almanac('alm-a', 'data/a/', [document('bad', 'alm-a'), document('good', 'alm-a')]), almanac('alm-x', 'data/x/', [])];
    bed.server.downloadFaults.set('bad', { status: 500 });
    bed.server.manifestFaults.set('alm-x', { status: 401 });
    const task = await bed.run();
    const texts = JSON.stringify([
      [...task.getErrors()],
      bed.logger.entries.map((entry) => [entry.text, entry.data, entry.data instanceof Error ? entry.data.message : '']),
      bed.logger.entries.map((entry) => {
        const error = (entry.data as { error?: unknown } | null)?.error;
        return error instanceof Error ? [error.message, error.cause instanceof Error ? error.cause.message : ''] : '';
      }),
      [...bed.kv.entries.entries()].filter(([key]) => key.includes('synchronizationReport')),
    ]);
    expect(texts).toContain('bad.pdf');
    expect(texts).not.toContain(SECRET);
  });

  it('compares with its own user\u2019s manifests while another user\u2019s are still in memory', async () => {
    bed.server.almanacs = [everyone()];
    await bed.run();
    bed.kv.entries.set('2_7_almanacIdentifiers', JSON.stringify(['alm-bob']));
    bed.kv.entries.set('2_7_almanac_alm-bob', { identifier: 'alm-bob', version: '1', path: 'data/bob/', files: [] });
    const signIn = async (user: typeof ANN) => {
      await bed.users.setUser(user);
      await bed.users.setCustomerProfile({ customerId: 7 });
      TestBed.tick();
    };
    await signIn({ id: 2, syncDevice: {} });
    await vi.waitFor(() => expect([...(bed.almanacs.almanacIdentifiers() ?? [])]).toEqual(['alm-bob']));
    // Ann is back; her manifests take a while to read.
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (release = resolve));
    const get = bed.kv.get.bind(bed.kv);
    bed.kv.get = async (key: string) => {
      if (key.startsWith('1_7_almanac')) await held;
      return get(key);
    };
    await signIn(ANN);
    bed.server.manifestRequests.length = 0;
    const running = bed.run();
    await new Promise((resolve) => setTimeout(resolve, 100));
    release();
    await running;

    expect(bed.server.manifestRequests).toEqual([]);
    expect(bed.kv.entries.get('1_7_almanacIdentifiers')).toBe('["alm-a"]');
    expect(bed.reports.syncReports()).toHaveLength(1);
  });

  it('a profile switch during the run ends it as cancelled before the next write', async () => {
    bed.server.almanacs = [almanac('alm-a', 'data/a/', [document('a1', 'alm-a')]), almanac('alm-b', 'data/b/', [document('b1', 'alm-b')])];
    const handle = bed.server.handler.handle;
    bed.server.handler.handle = (request) => {
      if (!request.url.endsWith('alm-b')) return handle(request);
      return defer(() => bed.users.setUser({ id: 2, syncDevice: {} })).pipe(switchMap(() => handle(request)));
    };
    await expect(bed.run()).rejects.toBeInstanceOf(SynchronizationCancelledError);
    const stored = bed.kv.entries.get('2_7_files');
    expect(stored).toBeUndefined();
  });
});

describe('errors of the task', () => {
  it('a failure outside the almanacs is collected as the task failure', async () => {
    bed.server.almanacs = [almanac('alm-a', 'data/a/', [document('a1', 'alm-a')])];
    bed.host.fail('plugin:fs|read_dir', 'failed to read directory');
    const task = await bed.run();
    expect(Object.keys(errorsOf(task))).toEqual(['Almanac Sync Error']);
    const logged = bed.logger.entries.find((entry) => entry.text === 'Almanac synchronization failed.');
    expect(logged?.data).toMatchObject({ operation: 'sync_almanac', phase: 'sync' });
    expect(logged).toBeDefined();
    expect(DiagnosticError).toBeDefined();
  });
});
