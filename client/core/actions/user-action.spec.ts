import { TestBed } from '@angular/core/testing';
import { beforeEach, describe, expect, it } from 'vitest';

import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { DialogService } from '../dialogs/dialog.service';
import { ToastService } from '../dialogs/toast.service';
import { LatestRequest } from './latest-request';
import { ActionLane, type UserActionOptions, userAction } from './user-action';

/** A promise the test settles by hand. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((yes, no) => ((resolve = yes), (reject = no)));
  return { promise, resolve, reject };
}

let logger: RecordingLogger;
let shown: string[];

beforeEach(() => {
  logger = new RecordingLogger();
  shown = [];
  TestBed.configureTestingModule({
    providers: [
      provideTextsAsKeys(),
      provideRecordingLogger(logger),
      { provide: ToastService, useValue: { showErrorMessage: async (header: string) => void shown.push(`toast ${header}`) } },
      { provide: DialogService, useValue: { infoAlert: async (key: string) => void shown.push(`alert ${key}`) } },
    ],
  });
});

const make = <T>(work: (n: number) => Promise<T>, options: Partial<UserActionOptions> = {}) =>
  TestBed.runInInjectionContext(() => userAction(work, { context: 'Test', failureKey: 'test.failed', ...options }));

describe('userAction', () => {
  it('refuses a second start until the first has answered, and is busy meanwhile', async () => {
    const answer = deferred<string>();
    const started: number[] = [];
    const action = make((n) => (started.push(n), answer.promise));

    const first = action.run(1);
    const second = action.run(2);
    expect(action.busy()).toBe(true);
    await expect(second).resolves.toBeUndefined();
    answer.resolve('done');

    await expect(first).resolves.toBe('done');
    expect(action.busy()).toBe(false);
    expect(started).toEqual([1]);
    await action.run(3);
    expect(started).toEqual([1, 3]);
  });

  it('refuses the actions of one lane while any of them runs', async () => {
    const lane = new ActionLane();
    const answer = deferred<void>();
    const started: string[] = [];
    const save = make(() => (started.push('save'), answer.promise), { lane });
    const remove = make(async () => void started.push('remove'), { lane });

    const saving = save.run(0);
    await remove.run(0);
    expect(remove.busy()).toBe(true);
    answer.resolve();
    await saving;
    await remove.run(0);

    expect(started).toEqual(['save', 'remove']);
  });

  it.each([
    { how: 'as a toast by default', options: {}, shown: ['toast test.failed'] },
    { how: 'as an alert when asked', options: { failureAs: 'alert' as const }, shown: ['alert test.failed'] },
    { how: 'not again when shown elsewhere', options: { shownElsewhere: (e: unknown) => e instanceof RangeError }, shown: [] },
  ])('ends a failure in the action’s own text $how, with a log record, and frees the action', async ({ options, shown: expected }) => {
    const action = make(() => Promise.reject(new RangeError('no link')), options);

    await expect(action.run(1)).resolves.toBeUndefined();

    expect(shown).toEqual(expected);
    expect(logger.texts('error')).toEqual(['Test: Action failed: test.failed']);
    expect((logger.entries[0].data as Error).message).toBe('no link');
    expect(action.busy()).toBe(false);
  });

  it('stays quiet when showing the failure fails too', async () => {
    TestBed.overrideProvider(ToastService, { useValue: { showErrorMessage: () => Promise.reject(new Error('no overlay')) } });
    const action = make(() => Promise.reject(new Error('no link')));

    await expect(action.run(1)).resolves.toBeUndefined();
    expect(logger.texts('error')).toHaveLength(1);
  });
});

describe('LatestRequest', () => {
  it.each([
    { steps: ['begin'], current: [true] },
    { steps: ['begin', 'begin'], current: [false, true] },
    { steps: ['begin', 'supersede'], current: [false] },
    { steps: ['begin', 'supersede', 'begin'], current: [false, true] },
  ])('after $steps the tickets answer $current', ({ steps, current }) => {
    const latest = new LatestRequest();
    const tickets: (() => boolean)[] = [];
    for (const step of steps) {
      if (step === 'begin') tickets.push(latest.begin());
      else latest.supersede();
    }
    expect(tickets.map((isCurrent) => isCurrent())).toEqual(current);
  });
});
