import { computed, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';

import { DateService } from '../../core/clock/date.service';
import { DeviceStore } from '../../core/device/device.store';
import { LoggerService } from '../../core/logging/logger.service';
import type { User } from '../../core/user/user';
import { UserStore } from '../../core/user/user.store';
import type { AutoSyncOptions, RemoteIdentity, RemoteIdentityStatus } from '../../identity/identity.model';
import { IdentityStore } from '../../identity/identity.store';
import { SynchronizationService } from '../synchronization.service';
import { RecordingLog } from '../testing/sync-test-bed';
import { effectiveInterval } from './auto-sync-rules';
import { AutoSyncService, WALL_CLOCK } from './auto-sync.service';

const START = Date.UTC(2026, 2, 2, 6, 0);
const MINUTE = 60_000;

const user = (id: number, lastSync?: number): User => ({
  id,
  customerId: 7,
  syncDevice: { syncSecret: `secret-${id}`, ...(lastSync === undefined ? {} : { lastSyncTime: new Date(lastSync) }) },
});

interface Run {
  readonly showErrors: boolean;
  readonly startedAt: number;
  end(outcome?: 'resolve' | 'reject'): Promise<void>;
}

/** A clock the test moves, stores reduced to signals, and a run service whose runs the test ends. */
function setUp(initial: { options?: AutoSyncOptions; status?: RemoteIdentityStatus; user?: User | null; deviceIdCode?: string; battery?: number }) {
  let now = START;
  const currentDate = signal(new Date(now));
  const status = signal<RemoteIdentityStatus | undefined>(initial.status ?? 'resolved');
  const remoteIdentity = signal<RemoteIdentity | undefined>(initial.options ? { options: { autoSync: initial.options } } : undefined);
  const currentUser = signal<User | null>(initial.user === undefined ? user(1, START - 20 * MINUTE) : initial.user);
  const deviceIdCode = signal<string | undefined>('deviceIdCode' in initial ? initial.deviceIdCode : 'device-1');
  const batteryInfo = signal(initial.battery === undefined ? undefined : { batteryLevel: initial.battery });
  const syncRunning = signal(false);
  const completion = signal(0);
  const runs: Run[] = [];
  const log = new RecordingLog();

  const startSynchronization = async (showErrors = true) => {
    if (syncRunning()) throw new Error('Synchronization is already running');
    syncRunning.set(true);
    let finish!: (outcome: 'resolve' | 'reject') => void;
    const done = new Promise<void>((resolve, reject) => (finish = (outcome) => (outcome === 'resolve' ? resolve() : reject(new Error('Pre Sync failed')))));
    runs.push({
      showErrors,
      startedAt: now,
      end: async (outcome = 'resolve') => {
        syncRunning.set(false);
        completion.update((count) => count + 1);
        finish(outcome);
        await settle();
      },
    });
    await done;
  };

  TestBed.configureTestingModule({
    providers: [
      { provide: WALL_CLOCK, useValue: () => now },
      { provide: DateService, useValue: { currentDate } },
      { provide: IdentityStore, useValue: { initialized: signal(true), remoteIdentityStatus: status, remoteIdentity } },
      {
        provide: UserStore,
        useValue: {
          initialized: signal(true),
          currentUser,
          userProfile: computed(() => {
            const shown = currentUser();
            return shown ? { userId: shown.id, customerId: 7 } : null;
          }),
        },
      },
      { provide: DeviceStore, useValue: { deviceIdCode, batteryInfo } },
      { provide: SynchronizationService, useValue: { syncRunning, synchronizationCompletion: completion, startSynchronization } },
      { provide: LoggerService, useValue: log },
    ],
  });

  async function settle(): Promise<void> {
    for (let round = 0; round < 3; round++) {
      TestBed.tick();
      await Promise.resolve();
    }
  }

  TestBed.inject(AutoSyncService);
  return {
    runs,
    log,
    status,
    remoteIdentity,
    currentUser,
    deviceIdCode,
    syncRunning,
    completion,
    settle,
    startSynchronization,
    setOptions: (options: AutoSyncOptions) => remoteIdentity.set({ options: { autoSync: options } }),
    /** Moves the clock by whole seconds and lets the tick be seen. */
    async pass(seconds: number): Promise<void> {
      now += seconds * 1000;
      currentDate.set(new Date(now));
      await settle();
    },
    get now() {
      return now;
    },
  };
}

afterEach(() => TestBed.resetTestingModule());

describe('the effective interval', () => {
  const options = { interval: 900, lowBatteryInterval: 60, lowBatteryThreshold: 20 };
  it.each([
    { name: 'a low battery', battery: 0.15, seconds: 3600 },
    { name: 'a battery above the threshold', battery: 0.25, seconds: 900 },
    { name: 'no battery reading', battery: undefined, seconds: 900 },
    { name: 'a threshold of 0', battery: 0.15, change: { lowBatteryThreshold: 0 }, seconds: 900 },
    { name: 'a threshold of 120', battery: 0.15, change: { lowBatteryThreshold: 120 }, seconds: 900 },
    { name: 'a low-battery interval of 0', battery: 0.15, change: { lowBatteryInterval: 0 }, seconds: 900 },
    { name: 'an endless low-battery interval', battery: 0.15, change: { lowBatteryInterval: Infinity }, seconds: 900 },
    { name: 'interval runs switched off', battery: 0.15, change: { interval: 0 }, seconds: 0 },
    { name: 'no interval', battery: 0.15, change: { interval: undefined }, seconds: 0 },
    { name: 'an identity still loading', battery: 0.15, status: 'loading' as const, seconds: 900 },
    { name: 'nobody logged in', battery: 0.15, hasUser: false, seconds: 900 },
  ])('is $seconds s with $name', ({ battery, change, status, hasUser, seconds }) => {
    expect(effectiveInterval({ options: { ...options, ...change }, batteryLevel: battery, identityStatus: status ?? 'resolved', hasUser: hasUser ?? true })).toBe(seconds);
  });
});

describe('AutoSyncService', () => {
  it('starts an interval run as soon as the identity loads when the last synchronisation is older than the interval', async () => {
    const bed = setUp({ status: 'loading', user: user(1, START - 20 * MINUTE) });
    await bed.settle();
    expect(bed.runs).toHaveLength(0);

    bed.setOptions({ interval: 900, onAppStart: false });
    bed.status.set('resolved');
    await bed.settle();
    expect(bed.runs.map((run) => run.showErrors)).toEqual([false]);
  });

  it('runs once at start-up and again a full interval after that run ended', async () => {
    const bed = setUp({ options: { interval: 900, onAppStart: true } });
    await bed.settle();
    expect(bed.runs).toHaveLength(1);
    await bed.pass(30);
    await bed.runs[0].end();

    await bed.pass(899);
    expect(bed.runs).toHaveLength(1);
    await bed.pass(1);
    expect(bed.runs).toHaveLength(2);
  });

  it('counts the interval from the end of a manual run', async () => {
    const bed = setUp({ options: { interval: 900 }, user: user(1, START) });
    await bed.settle();
    await bed.pass(600);
    const manual = bed.startSynchronization(true);
    await bed.pass(400);
    expect(bed.runs).toHaveLength(1);
    await bed.runs[0].end();
    await manual;

    await bed.pass(899);
    expect(bed.runs).toHaveLength(1);
    await bed.pass(1);
    expect(bed.runs.map((run) => run.showErrors)).toEqual([true, false]);
  });

  it('with interval 0 runs only at start-up', async () => {
    const bed = setUp({ options: { interval: 0, onAppStart: true } });
    await bed.settle();
    await bed.runs[0].end();
    await bed.pass(10_000);
    expect(bed.runs).toHaveLength(1);
  });

  it('uses the low-battery interval while the battery is low', async () => {
    const bed = setUp({ options: { interval: 900, lowBatteryInterval: 60, lowBatteryThreshold: 20 }, user: user(1, START), battery: 0.15 });
    await bed.settle();
    await bed.pass(3599);
    expect(bed.runs).toHaveLength(0);
    await bed.pass(1);
    expect(bed.runs).toHaveLength(1);
  });

  it('gives another user who logs in after start no start-up run, but interval runs from the login on', async () => {
    const bed = setUp({ options: { interval: 900, onAppStart: true }, status: 'loading', user: user(1, START) });
    await bed.settle();
    bed.currentUser.set(null);
    await bed.pass(5);
    bed.currentUser.set(user(2, START - 20 * MINUTE));
    bed.status.set('resolved');
    await bed.settle();
    await bed.pass(899);
    expect(bed.runs).toHaveLength(0);
    await bed.pass(1);
    expect(bed.log.of('AutoSyncService').map((entry) => entry.data)).toEqual([{ operation: 'interval' }]);
  });

  it('starts nothing while the identity could not be loaded, and drops the start-up request for good', async () => {
    const bed = setUp({ options: { interval: 900, onAppStart: true }, status: 'error', user: user(1, START - 20 * MINUTE) });
    await bed.pass(5000);
    expect(bed.runs).toHaveLength(0);

    bed.status.set('local');
    await bed.settle();
    // Only the overdue interval run follows, no start-up run before it.
    expect(bed.log.of('AutoSyncService').map((entry) => entry.data)).toEqual([{ operation: 'interval' }]);
  });

  it('holds back the start-up run and every interval run until the device identifier exists', async () => {
    const bed = setUp({ options: { interval: 900, onAppStart: true }, deviceIdCode: undefined, user: user(1, START - 60 * MINUTE) });
    await bed.pass(5000);
    expect(bed.runs).toHaveLength(0);

    bed.deviceIdCode.set('device-1');
    await bed.settle();
    expect(bed.log.of('AutoSyncService').map((entry) => entry.data)).toEqual([{ operation: 'startup' }]);
  });

  it('makes no second run at start-up after the page started one before the identity loaded', async () => {
    const bed = setUp({ status: 'loading', user: user(1) });
    await bed.settle();
    const pageRun = bed.startSynchronization(true);
    await bed.settle();
    bed.setOptions({ interval: 900, onAppStart: true });
    bed.status.set('local');
    await bed.pass(10);
    await bed.runs[0].end();
    await pageRun;

    await bed.pass(899);
    expect(bed.runs).toHaveLength(1);
    await bed.pass(1);
    expect(bed.runs).toHaveLength(2);
  });

  it('swallows a failed run and counts the next interval from its end', async () => {
    const bed = setUp({ options: { interval: 900 }, user: user(1, START - 20 * MINUTE) });
    await bed.settle();
    await bed.pass(5);
    await bed.runs[0].end('reject');
    expect(bed.log.of('AutoSyncService').at(-1)?.text).toBe('Automatic synchronization failed.');

    await bed.pass(899);
    expect(bed.runs).toHaveLength(1);
    await bed.pass(1);
    expect(bed.runs).toHaveLength(2);
  });

  it('stops counting while nobody is logged in', async () => {
    const bed = setUp({ options: { interval: 900 }, user: user(1, START) });
    await bed.settle();
    bed.currentUser.set(null);
    await bed.pass(2000);
    expect(bed.runs).toHaveLength(0);
  });
});
