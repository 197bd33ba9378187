import { Injector, Provider, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { DateService } from '../../core/clock/date.service';
import { LogLevel } from '../../core/logging/log-level';
import { DocumentOwnershipTrackerService } from '../../documents/ownership/document-ownership-tracker.service';
import { acceptingServer, setUpSyncTestBed } from '../testing/sync-test-bed';
import { SyncTask, type SyncTaskClass } from '../sync-task';
import { MAIN_SYNC_TASKS, SynchronizationService } from '../synchronization.service';
import { DepersonalizeService } from './depersonalize.service';
import { finishPendingWipe } from './finish-pending-wipe';
import { RUN_END_TIMEOUT_MS } from './device-wipe.service';
import { DeviceStolenCheckStore, isStolenReply, stolenCheckInterval } from './device-stolen-check.store';

const WIPE = ['halt ride', 'stop positions', 'clear ownership', 'delete files', 'remove keys'];

function setUp(checkStolen: unknown = { success: true, data: 'no' }, providers: Provider[] = []) {
  const date = signal(new Date(2026, 0, 5, 8));
  const bed = setUpSyncTestBed({
    server: acceptingServer().answer('syncregisterng/checkStolen', checkStolen),
    providers: [{ provide: DateService, useValue: { currentDate: date } }, ...providers],
  });
  const store = TestBed.inject(DeviceStolenCheckStore);
  TestBed.tick();
  /** Lets the clock tick `count` times, one second each, with the effects after every tick. */
  const tick = (count = 1) => {
    for (let i = 0; i < count; i++) {
      date.set(new Date(date().getTime() + 1000));
      TestBed.tick();
    }
  };
  const checks = () => bed.server.actions().filter((action) => action === 'syncregisterng/checkStolen').length;
  return { bed, store, tick, checks };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const PENDING_WIPE_KEY = 'tamorlink-pending-wipe';

afterEach(() => {
  TestBed.resetTestingModule();
  localStorage.clear();
});

describe('stolen-device check', () => {
  it.each([
    [{ success: true, data: 'yes!' }, true],
    [{ success: true, data: 'yes' }, false],
    [{ success: true, data: 'Yes!' }, false],
    [{ success: true, data: ' yes!' }, false],
    [{ success: false, data: 'yes!' }, false],
    [{ success: 'true', data: 'yes!' }, false],
    [{ success: true, result: 'yes!' }, false],
    [{ success: true, data: 'no' }, false],
  ])('reads %j as stolen: %s', (reply, stolen) => {
    expect(isStolenReply(reply)).toBe(stolen);
  });

  it('fails on a reply that is no envelope', () => {
    expect(() => isStolenReply('yes!')).toThrow('The sync server sent no valid reply.');
  });

  it.each([
    [undefined, 600],
    [0, 600],
    [1, 0],
    [300, 0],
    [599, 0],
    [600, 600],
    [900, 600],
    [-5, 600],
  ])('checks every %s s of automatic runs: interval %s', (seconds, interval) => {
    expect(stolenCheckInterval(seconds)).toBe(interval);
  });

  it('opens no ownership database before a wipe needs it', async () => {
    const created: string[] = [];
    const tracker = { provide: DocumentOwnershipTrackerService, useFactory: () => (created.push('tracker'), { clearDocumentOwnership: async () => undefined }) };
    const { bed, store, tick } = setUp({ success: true, data: 'yes!' }, [tracker]);

    tick(10);
    expect(created).toEqual([]);
    await store.checkStolen(bed.user()!.syncDevice!);
    expect(created).toEqual(['tracker']);
  });

  it('wipes a stolen device in order and sends the client to its root', async () => {
    const { bed, store } = setUp({ success: true, data: 'yes!' });

    await expect(store.checkStolen(bed.user()!.syncDevice!)).resolves.toBe(true);

    expect(bed.events).toEqual([...WIPE, 'restart at /']);
    expect(bed.server.calls[0].fields).toEqual([['syncSecret', 'secret-ann']]);
  });

  it.each([
    { name: 'the ownership database, once', failing: 'clearDocumentOwnership', times: 1, events: WIPE, finished: true },
    { name: 'the files, once', failing: 'deleteAllFiles', times: 1, events: WIPE, finished: true },
    { name: 'the keys, twice', failing: 'removeAllStorageKeys', times: 2, events: WIPE.slice(0, 4), finished: false },
  ] as const)('a wipe that stops at $name tries the rest again, logs each failure and reloads', async ({ failing, times, events, finished }) => {
    const { bed, store } = setUp({ success: true, data: 'yes!' });
    const mock = failing === 'clearDocumentOwnership' ? bed.ownership.clearDocumentOwnership : bed.cleanUp[failing];
    for (let i = 0; i < times; i++) mock.mockRejectedValueOnce(new Error('file in use'));

    const checked = store.checkStolen(bed.user()!.syncDevice!);
    if (finished) await expect(checked).resolves.toBe(true);
    else await expect(checked).rejects.toThrow('file in use');

    expect(bed.events).toEqual([...events, 'restart at /']);
    const errors = bed.log.entries.filter((entry) => entry.level === LogLevel.Error);
    expect(errors.map((entry) => [entry.context, (entry.data as Error).message])).toEqual(Array(times).fill(['DeviceWipeService', 'file in use']));
    // What is left is done at the next start, before anything is shown.
    expect(localStorage.getItem(PENDING_WIPE_KEY)).toBe(finished ? null : 'stolen');
  });

  it('logs a wipe that fails in the background check, and reloads', async () => {
    const { bed, tick } = setUp({ success: true, data: 'yes!' });
    bed.cleanUp.deleteAllFiles.mockRejectedValue(new Error('file in use'));

    tick(600);
    await vi.waitFor(() => expect(bed.restartAtRoot).toHaveBeenCalledOnce());

    expect(bed.log.entries.filter((entry) => entry.level === LogLevel.Error).map((entry) => [entry.context, (entry.data as Error).message])).toEqual([
      ['DeviceWipeService', 'file in use'],
      ['DeviceWipeService', 'file in use'],
    ]);
  });

  it('checks 600 ticks after the last check of either kind, and restarts the count after a failure', async () => {
    const { bed, store, tick, checks } = setUp();

    tick(599);
    expect(checks()).toBe(0);
    tick();
    await settle();
    expect(checks()).toBe(1);

    // A run's check 100 ticks later restarts the count.
    tick(100);
    await store.checkStolen(bed.user()!.syncDevice!);
    tick(599);
    expect(checks()).toBe(2);
    bed.server.answer('syncregisterng/checkStolen', () => {
      throw new Error('HTTP 500 Internal Server Error');
    });
    tick();
    await settle();
    expect(checks()).toBe(3);
    expect(store.tickCount()).toBe(0);
    tick(600);
    await settle();
    expect(checks()).toBe(4);
    expect(bed.events).toEqual([]);
  });

  it('makes no periodic check while automatic runs come more often than every 600 s', async () => {
    const { bed, store, tick, checks } = setUp();
    bed.identity.set({ pages: [], options: { autoSync: { interval: 300 } } });
    TestBed.tick();

    tick(1300);
    await settle();
    expect([checks(), store.tickCount()]).toEqual([0, 0]);

    // Switched back, it counts from the next tick.
    bed.identity.set({ pages: [], options: { autoSync: { interval: 900 } } });
    tick(600);
    await settle();
    expect(checks()).toBe(1);
  });

  it('asks nothing while nobody is logged in and stays due until a run checks', async () => {
    const { bed, store, tick, checks } = setUp();
    bed.user.set(null);

    tick(700);
    await settle();
    expect([checks(), store.checkDue()]).toEqual([0, true]);

    bed.user.set({ id: 7, syncDevice: { syncSecret: 'secret-ann', serverUrl: 'sync.tamor-sync.test' } });
    tick(10);
    await settle();
    expect(checks()).toBe(0);
    await store.checkStolen(bed.user()!.syncDevice!);
    tick(600);
    await settle();
    expect(checks()).toBe(2);
  });
});

describe('a stolen-device wipe during a run', () => {
  let events: string[] = [];
  /** The run's one task: it ends at its next check point after the cancellation, or never. */
  const runningTask = (endsWhenCancelled: boolean): SyncTaskClass =>
    class extends SyncTask {
      static readonly taskName = 'ConfigurationSyncTask';
      getTaskName(): string {
        return 'ConfigurationSyncTask';
      }
      async executeSyncTask(): Promise<void> {
        events.push('task starts');
        while (!(endsWhenCancelled && this.synchronizationUtil.isCanceled)) await new Promise((resolve) => setTimeout(resolve, 5));
        events.push('task ends');
      }
    };

  it.each([
    { name: 'waits for the run to end at its next check point', endsWhenCancelled: true, ended: ['task ends'], warned: false },
    { name: 'goes on once the run has not ended within the limit', endsWhenCancelled: false, ended: [], warned: true },
  ])('$name, then wipes', async ({ endsWhenCancelled, ended, warned }) => {
    let checks = 0;
    const { bed, store } = setUp(() => ({ success: true, data: checks++ === 0 ? 'no' : 'yes!' }), [
      { provide: MAIN_SYNC_TASKS, useValue: [runningTask(endsWhenCancelled)] },
      { provide: RUN_END_TIMEOUT_MS, useValue: 200 },
    ]);
    events = bed.events;
    const run = TestBed.inject(SynchronizationService).startSynchronization();
    await vi.waitFor(() => expect(events).toContain('task starts'));
    events.length = 0;

    await expect(store.checkStolen(bed.user()!.syncDevice!)).resolves.toBe(true);

    expect(events).toEqual(['halt ride', 'stop positions', ...ended, ...WIPE.slice(2), 'restart at /']);
    expect(bed.log.entries.some((entry) => entry.text.startsWith('The synchronization did not end in time'))).toBe(warned);
    if (endsWhenCancelled) expect([...(await run).failedSyncTasks.keys()]).toEqual(['ConfigurationSyncTask']);
  });
});

describe('depersonalisation', () => {
  it('wipes all but the registration, notifies the server and reloads; a second round does the same', async () => {
    const { bed } = setUp();
    const service = TestBed.inject(DepersonalizeService);
    bed.server.answer('syncregisterng/dePersonalizeDevice', () => {
      throw new Error('HTTP 502 Bad Gateway');
    });

    await service.depersonalize();
    await service.depersonalize();

    const round = [...WIPE, 'restart at /'];
    expect(bed.events).toEqual([...round, ...round]);
    expect(bed.cleanUp.removeAllStorageKeys).toHaveBeenCalledWith(['preRegisteredSyncDevice']);
    expect(bed.server.calls.map((call) => [call.action, call.fields])).toEqual([
      ['syncregisterng/dePersonalizeDevice', [['syncSecret', 'secret-ann']]],
      ['syncregisterng/dePersonalizeDevice', [['syncSecret', 'secret-ann']]],
    ]);
    expect(bed.log.of('DepersonalizeService').map((e) => e.text)).toEqual(['dePersonalizeDevice request failed.', 'dePersonalizeDevice request failed.']);
  });

  it('reloads after a wipe that stops twice, logs both, and leaves the rest and the notice to the next start', async () => {
    const { bed } = setUp();
    bed.cleanUp.deleteAllFiles.mockRejectedValue(new Error('file in use'));

    await expect(TestBed.inject(DepersonalizeService).depersonalize()).rejects.toThrow('file in use');

    expect(bed.events).toEqual([...WIPE.slice(0, 3), 'restart at /']);
    expect(bed.server.calls).toEqual([]);
    expect(bed.log.entries.filter((entry) => entry.level === LogLevel.Error).map((entry) => entry.context)).toEqual(['DeviceWipeService', 'DeviceWipeService']);
    expect(localStorage.getItem(PENDING_WIPE_KEY)).toBe('depersonalize');
  });

  it.each([
    [{ success: true, data: 'ok' }, []],
    [{ success: true, data: 'no' }, ['Server rejected dePersonalizeDevice.']],
    [{ success: false, backendError: 'Unknown sync device' }, ['Server rejected dePersonalizeDevice.']],
  ])('after the notice %j logs %j', async (reply, logged) => {
    const { bed } = setUp();
    bed.server.answer('syncregisterng/dePersonalizeDevice', reply);

    await TestBed.inject(DepersonalizeService).depersonalize();

    expect(bed.log.of('DepersonalizeService').map((e) => e.text)).toEqual(logged);
    expect(bed.restartAtRoot).toHaveBeenCalledOnce();
  });

  it('without a registration wipes and reloads, logs it and sends no notice', async () => {
    const { bed } = setUp();
    bed.preRegistered.set(undefined);

    await TestBed.inject(DepersonalizeService).depersonalize();

    expect(bed.events).toEqual([...WIPE, 'restart at /']);
    expect(bed.server.calls).toEqual([]);
    expect(bed.log.of('DepersonalizeService').map((e) => e.text)).toEqual(['No server registration found, cannot restore it or notify the server.']);
  });
});

describe('a wipe left unfinished, at the next start', () => {
  it.each([
    { noted: 'stolen', keep: [], notices: 0 },
    { noted: 'depersonalize', keep: ['preRegisteredSyncDevice'], notices: 1 },
    { noted: 'something else', keep: [], notices: 0 },
  ])('a noted "$noted" wipe deletes the rest (keeping $keep), then starts afresh', async ({ noted, keep, notices }) => {
    const { bed } = setUp();
    bed.server.answer('syncregisterng/dePersonalizeDevice', { success: true, data: 'ok' });
    localStorage.setItem(PENDING_WIPE_KEY, noted);

    await finishPendingWipe(TestBed.inject(Injector));

    expect(bed.events).toEqual([...WIPE.slice(2), 'restart at /']);
    expect(bed.cleanUp.removeAllStorageKeys).toHaveBeenCalledWith(keep);
    expect(bed.server.calls.filter((call) => call.action === 'syncregisterng/dePersonalizeDevice')).toHaveLength(notices);
    expect(localStorage.getItem(PENDING_WIPE_KEY)).toBeNull();
  });

  it('fails without a restart and stays noted when a deletion fails again', async () => {
    const { bed } = setUp();
    localStorage.setItem(PENDING_WIPE_KEY, 'stolen');
    bed.cleanUp.deleteAllFiles.mockRejectedValue(new Error('file in use'));

    await expect(finishPendingWipe(TestBed.inject(Injector))).rejects.toThrow('file in use');

    expect(bed.events).toEqual(['clear ownership']);
    expect(localStorage.getItem(PENDING_WIPE_KEY)).toBe('stolen');
    expect(bed.log.entries.filter((entry) => entry.level === LogLevel.Error).map((entry) => entry.context)).toEqual(['DeviceWipeService']);
  });
});
