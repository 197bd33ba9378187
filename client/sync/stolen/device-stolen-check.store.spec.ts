import { Provider, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { DateService } from '../../core/clock/date.service';
import { DocumentOwnershipTrackerService } from '../../documents/ownership/document-ownership-tracker.service';
import { acceptingServer, setUpSyncTestBed } from '../testing/sync-test-bed';
import { SyncTask, type SyncTaskClass } from '../sync-task';
import { MAIN_SYNC_TASKS, SynchronizationService } from '../synchronization.service';
import { DepersonalizeService } from './depersonalize.service';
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

afterEach(() => TestBed.resetTestingModule());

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

  it('keeps what a failing wipe deleted, fails, and does not reload', async () => {
    const { bed, store } = setUp({ success: true, data: 'yes!' });
    bed.cleanUp.deleteAllFiles.mockRejectedValueOnce(new Error('busy'));

    await expect(store.checkStolen(bed.user()!.syncDevice!)).rejects.toThrow('busy');

    expect(bed.events).toEqual(['halt ride', 'stop positions', 'clear ownership']);
    expect(bed.restartAtRoot).not.toHaveBeenCalled();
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
  it('wipes, stores the registration again, notifies the server and reloads; a second round does the same', async () => {
    const { bed } = setUp();
    const service = TestBed.inject(DepersonalizeService);
    bed.server.answer('syncregisterng/dePersonalizeDevice', () => {
      throw new Error('HTTP 502 Bad Gateway');
    });

    await service.depersonalize();
    await service.depersonalize();

    const round = [...WIPE, 'store registration', 'restart at /'];
    expect(bed.events).toEqual([...round, ...round]);
    expect(bed.deviceStore.setPreRegisteredDevice).toHaveBeenNthCalledWith(2, bed.preRegistered());
    expect(bed.preRegistered()?.syncSecret).toBe('secret-ann');
    expect(bed.server.calls.map((call) => [call.action, call.fields])).toEqual([
      ['syncregisterng/dePersonalizeDevice', [['syncSecret', 'secret-ann']]],
      ['syncregisterng/dePersonalizeDevice', [['syncSecret', 'secret-ann']]],
    ]);
    expect(bed.log.of('DepersonalizeService').map((e) => e.text)).toEqual(['dePersonalizeDevice request failed.', 'dePersonalizeDevice request failed.']);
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
