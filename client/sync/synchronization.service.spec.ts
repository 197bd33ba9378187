import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { DiagnosticError } from '../core/diagnostics/diagnostic-error';
import { LogLevel } from '../core/logging/log-level';
import { SynchronizationProgressService } from './progress/synchronization-progress.service';
import { SynchronizationCancelledError } from './sync-errors';
import { type Personalization, SyncTask, type SyncTaskClass } from './sync-task';
import { MAIN_SYNC_TASKS, type SyncRunResult, SynchronizationService } from './synchronization.service';
import type { SynchronizationUtil } from './synchronization-util';
import { AlmanacSynchronizationTask } from './tasks/almanac-sync.task';
import { ANN, FakeSyncServer, type SyncTestBed, acceptingServer, preSyncReply, setUpSyncTestBed } from './testing/sync-test-bed';

const MAIN = ['ConfigurationSyncTask', 'ConfirmationSyncTask', 'DriveSyncTask', 'FormSyncSynchronizationTask', 'AlmanacSynchronizationTask'];
const INCOMPLETE = { SynchronizationIncomplete: ['Synchronization was canceled before all tasks completed.'] };

/** What a fake task does when it runs. */
type Behaviour = (task: FakeTask, run: SynchronizationService) => unknown;

abstract class FakeTask extends SyncTask {
  collect(category: string, message: string): void {
    this.addSyncError(category, message, new DiagnosticError(message, { phase: 'test' }));
  }
  get personalization(): Personalization {
    return { syncDevice: this.syncDevice, deviceIdCode: this.deviceIdCode };
  }
  get run(): SynchronizationUtil {
    return this.synchronizationUtil;
  }
}

/** Fakes under the main sequence's names; `almanac` puts the real almanac task last, which the run treats apart. */
function fakeTasks(behaviours: Partial<Record<string, Behaviour>>, seen: FakeTask[], almanac = false): SyncTaskClass[] {
  const fakes = MAIN.map((name) => {
    const Task = class extends FakeTask {
      static readonly taskName = name;
      getTaskName(): string {
        return name;
      }
      async executeSyncTask(): Promise<void> {
        seen.push(this);
        await behaviours[name]?.(this, TestBed.inject(SynchronizationService));
      }
    };
    return Task;
  });
  return almanac ? [...fakes.slice(0, -1), AlmanacSynchronizationTask] : fakes;
}

interface Run {
  readonly bed: SyncTestBed;
  readonly service: SynchronizationService;
  readonly tasks: FakeTask[];
}

function setUp(behaviours: Partial<Record<string, Behaviour>> = {}, server: FakeSyncServer = acceptingServer(), almanac = false): Run {
  const tasks: FakeTask[] = [];
  const bed = setUpSyncTestBed({ server, providers: [{ provide: MAIN_SYNC_TASKS, useValue: fakeTasks(behaviours, tasks, almanac) }] });
  return { bed, service: TestBed.inject(SynchronizationService), tasks };
}

/** The run's error map as plain records. */
const plain = (errors: ReadonlyMap<string, ReadonlyMap<string, readonly string[]>> | undefined) =>
  errors && Object.fromEntries([...errors].map(([task, map]) => [task, Object.fromEntries(map)]));

/** Everything step 12 leaves behind. */
function idleState({ service }: Run) {
  return {
    running: service.syncRunning(),
    canCancel: service.canCancelSynchronization(),
    progress: TestBed.inject(SynchronizationProgressService).synchronizationProgress(),
    completions: service.synchronizationCompletion(),
  };
}

interface PhaseEntry {
  readonly text: string;
  readonly level: LogLevel;
  readonly phase?: unknown;
  readonly outcome?: unknown;
  readonly abortReason?: unknown;
  readonly [field: string]: unknown;
}

const phaseLog = (bed: SyncTestBed): PhaseEntry[] =>
  bed.log.of('SynchronizationService').map(({ text, level, data }) => {
    const { durationMs: _duration, syncRunId: _id, error, ...fields } = (data ?? {}) as Record<string, unknown>;
    return { text, level, ...fields, ...(error === undefined ? {} : { error: String(error) }) };
  });

const preconnects = () => [...document.head.querySelectorAll<HTMLLinkElement>('link[rel="preconnect"]')].map((link) => [link.href, link.crossOrigin]);

afterEach(() => {
  TestBed.resetTestingModule();
  for (const link of document.head.querySelectorAll('link[rel="preconnect"]')) link.remove();
});

describe('SynchronizationService run', () => {
  it('checks, pre-synchronises, runs the five tasks in order and finishes, logging each phase', async () => {
    const run = setUp();

    const result = await run.service.startSynchronization();

    expect(run.bed.server.actions()).toEqual(['syncregisterng/checkStolen', 'clientsync/preSync', 'clientsync/finished']);
    expect(run.tasks.map((task) => task.getTaskName())).toEqual(MAIN);
    expect([...result.executedSyncTasks]).toEqual(MAIN);
    expect([result.failedSyncTasks.size, result.syncErrors.size]).toEqual([0, 0]);
    expect(run.bed.userStore.updateLastSyncTime).toHaveBeenCalledOnce();
    expect(phaseLog(run.bed)).toEqual([
      { text: 'Synchronization started.', level: LogLevel.Info, phase: 'start' },
      { text: 'Stolen device check completed successfully.', level: LogLevel.Info, phase: 'check_stolen', outcome: 'success' },
      { text: 'Pre-sync completed successfully.', level: LogLevel.Info, phase: 'pre_sync', outcome: 'success' },
      ...MAIN.map((task) => ({ text: `Synchronization task ${task} completed successfully.`, level: LogLevel.Info, phase: 'task', outcome: 'success', task })),
      { text: 'Synchronization finalization completed successfully.', level: LogLevel.Info, phase: 'finish', outcome: 'success' },
      { text: 'Synchronization completed successfully.', level: LogLevel.Info, phase: 'complete', outcome: 'success' },
    ]);
    const ids = new Set(run.bed.log.of('SynchronizationService').map((entry) => (entry.data as { syncRunId: string }).syncRunId));
    expect([...ids]).toHaveLength(1);
    expect([...ids][0]).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    // Every request of the run carries its id and the task that sent it.
    expect(run.bed.server.calls.map((call) => call.context)).toEqual(
      ['CheckStolenTask', 'PreSyncTask', 'FinishSynchronizationTask'].map((task) => ({ syncRunId: [...ids][0], task })),
    );
    // The webview opens its connection for the manifests while the tasks before them run; once.
    expect(preconnects()).toEqual([['https://sync.tamor-sync.test/', 'anonymous']]);
    await run.service.startSynchronization();
    expect(preconnects()).toHaveLength(1);
  });

  it('is running, with a progress record, from the start; cancellable only during the main sequence', async () => {
    const seen: unknown[] = [];
    const watch = (where: string) => (_task: FakeTask, service: SynchronizationService) =>
      seen.push([where, service.syncRunning(), service.canCancelSynchronization(), TestBed.inject(SynchronizationProgressService).synchronizationProgress()?.taskDescription]);
    const server = acceptingServer().answer('clientsync/preSync', () => {
      const service = TestBed.inject(SynchronizationService);
      seen.push(['pre-sync', service.syncRunning(), service.canCancelSynchronization(), 'record' in {} || !!TestBed.inject(SynchronizationProgressService).synchronizationProgress()]);
      return preSyncReply();
    });
    const run = setUp({ ConfigurationSyncTask: watch('first'), AlmanacSynchronizationTask: watch('last') }, server);

    await run.service.startSynchronization();

    expect(seen).toEqual([
      ['pre-sync', true, false, true],
      ['first', true, true, 'syncTask.ConfigurationSyncTask'],
      ['last', true, true, 'syncTask.AlmanacSynchronizationTask'],
    ]);
    expect(idleState(run)).toEqual({ running: false, canCancel: false, progress: undefined, completions: 1 });
  });

  it.each([
    {
      name: 'all tasks and the finish succeed',
      behaviours: {},
      finish: { success: true, result: 'ok' },
      outcome: 'success',
      failed: [] as string[],
      errors: {} as object,
    },
    {
      name: 'a task collects errors',
      behaviours: { DriveSyncTask: (task: FakeTask) => (task.collect('Drive synchronization', 'one'), task.collect('Drive synchronization', 'two')) },
      finish: { success: true, result: 'ok' },
      outcome: 'partial',
      failed: [],
      errors: { DriveSyncTask: { 'Drive synchronization': ['one', 'two'] } },
    },
    {
      name: 'a task raises and the next ones still run',
      behaviours: {
        ConfirmationSyncTask: () => {
          throw new Error('broken');
        },
      },
      finish: { success: true, result: 'ok' },
      outcome: 'partial',
      failed: ['ConfirmationSyncTask'],
      errors: {},
    },
    {
      name: 'the finish is refused',
      behaviours: {},
      finish: { success: false },
      outcome: 'partial',
      failed: [],
      errors: {},
    },
    {
      name: 'the finish answers something else than "ok"',
      behaviours: {},
      finish: { success: true, result: 'later' },
      outcome: 'partial',
      failed: [],
      errors: {},
    },
  ])('ends as $outcome when $name', async ({ behaviours, finish, outcome, failed, errors }) => {
    const run = setUp(behaviours, acceptingServer().answer('clientsync/finished', finish));

    const result = await run.service.startSynchronization();

    expect([...result.failedSyncTasks.keys()]).toEqual(failed);
    expect(plain(result.syncErrors)).toEqual(errors);
    expect([...result.executedSyncTasks]).toEqual(MAIN.filter((task) => !(failed as string[]).includes(task)));
    expect(run.bed.userStore.updateLastSyncTime).toHaveBeenCalledTimes(outcome === 'success' || finish.success === true && finish.result === 'ok' ? 1 : 0);
    const complete = phaseLog(run.bed).at(-1);
    expect(complete).toEqual({
      text: outcome === 'success' ? 'Synchronization completed successfully.' : 'Synchronization phase completed.',
      level: outcome === 'success' ? LogLevel.Info : LogLevel.Warning,
      phase: 'complete',
      outcome,
    });
  });

  it('logs a task with collected errors and their count, and a raising task with its error', async () => {
    const run = setUp({
      ConfigurationSyncTask: (task: FakeTask) => (task.collect('a', 'one'), task.collect('b', 'two'), task.collect('b', 'three')),
      FormSyncSynchronizationTask: () => {
        throw new Error('forms broke');
      },
    });

    await run.service.startSynchronization();

    const tasks = phaseLog(run.bed).filter((entry) => entry.phase === 'task' && entry.outcome === 'error');
    expect(tasks).toEqual([
      { text: 'Synchronization phase completed.', level: LogLevel.Error, phase: 'task', outcome: 'error', task: 'ConfigurationSyncTask', errorCount: 3 },
      { text: 'Synchronization phase completed.', level: LogLevel.Error, phase: 'task', outcome: 'error', task: 'FormSyncSynchronizationTask', error: 'Error: forms broke' },
    ]);
  });

  it('publishes the collected errors of a run that shows errors, and none of an automatic one', async () => {
    const collecting = { DriveSyncTask: (task: FakeTask) => task.collect('Drive synchronization', 'no stations') };
    const expected = { DriveSyncTask: { 'Drive synchronization': ['no stations'] } };
    const shown = setUp(collecting);
    await shown.service.startSynchronization();
    expect(plain(shown.service.syncErrors())).toEqual(expected);

    // The next run clears them at its start, whether or not it shows its own.
    const automatic = await shown.service.startSynchronization(false);
    expect(plain(automatic.syncErrors)).toEqual(expected);
    expect(shown.service.syncErrors()).toBeUndefined();
  });

  it('fails a second start in the same turn and leaves the first run untouched', async () => {
    const run = setUp();

    const first = run.service.startSynchronization();
    const second = run.service.startSynchronization();

    await expect(second).rejects.toThrow(/^Synchronization is already running$/);
    expect(run.service.syncRunning()).toBe(true);
    await expect(first).resolves.toMatchObject({ failedSyncTasks: new Map() });
    expect(run.service.synchronizationCompletion()).toBe(1);
    expect(run.bed.server.actions().filter((action) => action === 'clientsync/preSync')).toHaveLength(1);
  });

  it('starts a run asked for after the current one once that has ended; of several asked meanwhile, one', async () => {
    let release = () => undefined as void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const run = setUp({ ConfigurationSyncTask: () => (run.tasks.length === 1 ? held : undefined) });
    const preSyncs = () => run.bed.server.actions().filter((action) => action === 'clientsync/preSync').length;

    const first = run.service.startSynchronization();
    await vi.waitFor(() => expect(run.tasks).toHaveLength(1));
    const after = run.service.startSynchronizationAfterCurrent();
    const alsoAfter = run.service.startSynchronizationAfterCurrent().catch((error: unknown) => error);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect([preSyncs(), run.service.synchronizationCompletion()]).toEqual([1, 0]);

    release();
    await expect(first).resolves.toMatchObject({ failedSyncTasks: new Map() });
    await expect(after).resolves.toMatchObject({ failedSyncTasks: new Map() });
    expect(await alsoAfter).toEqual(new Error('Synchronization is already running'));
    expect([preSyncs(), run.service.synchronizationCompletion()]).toEqual([2, 2]);
  });

  it('starts a run asked for after the current one at once when none is going', async () => {
    const run = setUp();

    const after = run.service.startSynchronizationAfterCurrent();
    const second = run.service.startSynchronization();

    await expect(second).rejects.toThrow(/^Synchronization is already running$/);
    await expect(after).resolves.toMatchObject({ failedSyncTasks: new Map() });
    expect(run.service.synchronizationCompletion()).toBe(1);
  });
});

describe('SynchronizationService failures before the tasks', () => {
  const failure = (status: number) => () => {
    throw new Error(`HTTP ${status} Internal Server Error`);
  };

  it.each([
    {
      name: 'no device identifier code',
      change: (bed: SyncTestBed) => bed.deviceIdCode.set(undefined),
      error: 'Missing personalization data',
      phase: 'check_stolen',
      shown: { CheckStolenTask: { SynchronizationFailed: ['Missing personalization data'] } },
      requests: [],
    },
    {
      name: 'a failing stolen check',
      server: acceptingServer().answer('syncregisterng/checkStolen', failure(500)),
      error: 'HTTP 500 Internal Server Error',
      phase: 'check_stolen',
      shown: { CheckStolenTask: { SynchronizationFailed: ['HTTP 500 Internal Server Error'] } },
      requests: ['syncregisterng/checkStolen'],
    },
    {
      name: 'a stolen device',
      server: acceptingServer().answer('syncregisterng/checkStolen', { success: true, data: 'yes!' }),
      error: 'Device is stolen!',
      phase: 'check_stolen',
      shown: undefined,
      requests: ['syncregisterng/checkStolen'],
    },
    {
      name: 'a failing pre-synchronisation',
      server: acceptingServer().answer('clientsync/preSync', failure(500)),
      error: 'Pre Sync failed',
      phase: 'pre_sync',
      shown: { PreSyncTask: { SynchronizationFailed: ['Pre Sync failed: HTTP 500 Internal Server Error'] } },
      requests: ['syncregisterng/checkStolen', 'clientsync/preSync'],
    },
    {
      name: 'a pre-synchronisation refused without a message',
      server: acceptingServer().answer('clientsync/preSync', { success: false }),
      error: 'Pre Sync failed',
      phase: 'pre_sync',
      shown: { PreSyncTask: { SynchronizationFailed: ['Pre Sync failed: The sync server refused the request.'] } },
      requests: ['syncregisterng/checkStolen', 'clientsync/preSync'],
    },
    {
      name: 'an ordered depersonalisation',
      server: acceptingServer().answer('clientsync/preSync', { success: true, result: { depersonalize: 'doit' } }),
      error: 'Pre Sync failed',
      phase: 'pre_sync',
      shown: undefined,
      requests: ['syncregisterng/checkStolen', 'clientsync/preSync', 'syncregisterng/dePersonalizeDevice'],
    },
  ])('ends with "$error" after $name, runs no task and leaves nothing set', async ({ change, server, error, phase, shown, requests }) => {
    const run = setUp({}, server);
    change?.(run.bed);

    await expect(run.service.startSynchronization()).rejects.toThrow(new RegExp(`^${error.replace(/[.!]/g, '\\$&')}$`));

    expect(run.tasks).toEqual([]);
    expect(preconnects()).toEqual([]);
    expect(run.bed.server.actions()).toEqual(requests);
    expect(run.bed.userStore.updateLastSyncTime).not.toHaveBeenCalled();
    expect(plain(run.service.syncErrors())).toEqual(shown);
    expect(idleState(run)).toEqual({ running: false, canCancel: false, progress: undefined, completions: 1 });
    const log = phaseLog(run.bed);
    expect(log.find((entry) => entry.phase === phase)).toMatchObject({ outcome: 'error', level: LogLevel.Error });
    expect(log.at(-1)).toEqual({ text: 'Synchronization phase completed.', level: LogLevel.Error, phase: 'complete', outcome: 'error' });
  });

  it('publishes nothing of a failed automatic run', async () => {
    const run = setUp({}, acceptingServer().answer('clientsync/preSync', { success: false, backendError: 'Maintenance' }));

    await expect(run.service.startSynchronization(false)).rejects.toThrow('Pre Sync failed');

    expect(run.service.syncErrors()).toBeUndefined();
  });

  it('runs the end step also when a task cannot be created', async () => {
    const run = setUp({}, acceptingServer().answer('clientsync/preSync', () => (run.bed.user.set({ id: 7 }), preSyncReply())));

    await expect(run.service.startSynchronization()).rejects.toThrow('Missing personalization data');

    expect(idleState(run)).toEqual({ running: false, canCancel: false, progress: undefined, completions: 1 });
  });
});

describe('SynchronizationService cancellation', () => {
  const cancelByUser = () => void TestBed.inject(SynchronizationService).cancelSynchronisation();
  const logOut = (bed: () => SyncTestBed) => () => {
    bed().user.set(null);
    TestBed.tick();
  };

  let current: Run;
  const bed = () => current.bed;

  it.each([
    {
      name: 'during the pre-synchronisation by the user',
      during: 'preSync',
      act: cancelByUser,
      at: 'ConfigurationSyncTask',
      executed: [],
      reason: 'user',
    },
    {
      name: 'during the pre-synchronisation by a logout',
      during: 'preSync',
      act: logOut(bed),
      at: 'ConfigurationSyncTask',
      executed: [],
      reason: 'logged_out',
    },
    {
      name: 'while the almanac task runs, dropping what it collected',
      during: 'AlmanacSynchronizationTask',
      act: cancelByUser,
      at: 'AlmanacSynchronizationTask',
      executed: MAIN.slice(0, 4),
      reason: 'user',
    },
    {
      name: 'by a logout in the turn after the main sequence',
      during: 'after',
      act: logOut(bed),
      at: 'FinishSynchronizationTask',
      executed: MAIN,
      reason: 'logged_out',
    },
  ])('marks a cancellation $name at $at and sends no finish', async ({ during, act, at, executed, reason }) => {
    const behaviours: Partial<Record<string, Behaviour>> = {};
    let server = acceptingServer();
    if (during === 'preSync') server = server.answer('clientsync/preSync', () => (act(), preSyncReply()));
    if (during === 'AlmanacSynchronizationTask') {
      behaviours['AlmanacSynchronizationTask'] = (task) => (task.collect('Almanacs', 'dropped'), act());
    }
    // The last task ends, and the logout comes in the next turn, before the finish.
    if (during === 'after') behaviours['AlmanacSynchronizationTask'] = () => void setTimeout(act, 0);
    // Where no fake stands in for it, the real almanac task is in the list: the run asks for its manifests early.
    current = setUp(behaviours, server, during === 'preSync');

    const result: SyncRunResult = await current.service.startSynchronization();

    expect([...result.executedSyncTasks]).toEqual(executed);
    expect([...result.failedSyncTasks.keys()]).toEqual([at]);
    expect(result.failedSyncTasks.get(at)).toBeInstanceOf(SynchronizationCancelledError);
    expect(plain(result.syncErrors)).toEqual({ [at]: INCOMPLETE });
    expect(current.bed.server.actions()).not.toContain('clientsync/finished');
    expect(current.bed.userStore.updateLastSyncTime).not.toHaveBeenCalled();
    const canceled = phaseLog(current.bed).filter((entry) => entry.outcome === 'canceled');
    expect(canceled).toEqual([
      {
        text: 'Synchronization phase completed.',
        level: LogLevel.Info,
        phase: at === 'FinishSynchronizationTask' ? 'finish' : 'task',
        outcome: 'canceled',
        task: at,
        abortReason: reason,
        errorCategory: 'SynchronizationIncomplete',
      },
      { text: 'Synchronization phase completed.', level: LogLevel.Info, phase: 'complete', outcome: 'canceled', abortReason: reason, errorCategory: 'SynchronizationIncomplete' },
    ]);
    expect(idleState(current)).toEqual({ running: false, canCancel: false, progress: undefined, completions: 1 });
  });

  it('passes a cancellation raised at a task check point on as the cancellation it is', async () => {
    const run = setUp({
      DriveSyncTask: async (task) => {
        await TestBed.inject(SynchronizationService).cancelSynchronisation();
        task.collect('Drive synchronization', 'dropped');
        task.checkIfCanceled();
      },
    });

    const result = await run.service.startSynchronization();

    expect(result.failedSyncTasks.get('DriveSyncTask')).toBeInstanceOf(SynchronizationCancelledError);
    expect((result.failedSyncTasks.get('DriveSyncTask') as Error).message).toBe('Synchronization canceled by user');
    expect(plain(result.syncErrors)).toEqual({ DriveSyncTask: INCOMPLETE });
  });

  it('keeps the first reason of a run, and the next run starts uncancelled', async () => {
    let cancels = 1;
    const run = setUp({
      ConfigurationSyncTask: (_task, service) => {
        if (cancels-- <= 0) return;
        void service.cancelSynchronisation();
        run.bed.user.set(null);
        TestBed.tick();
      },
    });

    await run.service.startSynchronization();
    const reasons = phaseLog(run.bed).filter((entry) => entry.outcome === 'canceled').map((entry) => entry.abortReason);
    expect(reasons).toEqual(['user', 'user']);

    run.bed.user.set(ANN);
    const next = await run.service.startSynchronization();
    expect(run.service.isCanceled()).toBe(false);
    expect(next.failedSyncTasks.size).toBe(0);
  });

  it('writes the logout line without a run and requests nothing', () => {
    const run = setUp();
    TestBed.tick();

    run.bed.user.set(null);
    TestBed.tick();

    expect(run.bed.log.of('SynchronizationService').map((entry) => entry.text)).toEqual(['Canceling synchronization, user is no longer logged in.']);
    expect(run.service.isCanceled()).toBe(false);
  });
});

describe('SynchronizationService tasks', () => {
  it('creates each task with the personalisation data current when its turn comes', async () => {
    const other = { syncSecret: 'secret-new', serverUrl: 'sync.tamor-sync.test' };
    const run = setUp({ ConfirmationSyncTask: () => run.bed.user.set({ id: 7, syncDevice: other }) });

    await run.service.startSynchronization();

    expect(run.tasks.map((task) => task.personalization.syncDevice.syncSecret)).toEqual(['secret-ann', 'secret-ann', 'secret-new', 'secret-new', 'secret-new']);
    expect(run.bed.server.calls.at(-1)?.fields).toEqual([
      ['syncSecret', 'secret-new'],
      ['syncDeviceIdCode', 'dev-1'],
    ]);
    expect(new Set(run.tasks.map((task) => task.run)).size).toBe(1);
  });
});
