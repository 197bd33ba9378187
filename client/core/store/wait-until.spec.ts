import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { abortableYield } from './abortable-yield';
import { waitUntil } from './wait-until';

/** Records how a promise settled, without awaiting it. */
function watch(promise: Promise<unknown>) {
  const outcome: { state: 'pending' | 'resolved' | 'rejected'; error?: unknown } = { state: 'pending' };
  promise.then(
    () => (outcome.state = 'resolved'),
    (error: unknown) => Object.assign(outcome, { state: 'rejected', error }),
  );
  return outcome;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

// The unit tests share their workers, so a timer another file left behind can land on this
// file's fake clock at any moment: count what the code under test does, not the clock's timers.

/** Advances well past any further check and says whether the condition was asked again. */
async function checkedAgainLater(condition: { mock: { calls: unknown[] } }): Promise<boolean> {
  const before = condition.mock.calls.length;
  await vi.advanceTimersByTimeAsync(10_000);
  return condition.mock.calls.length !== before;
}

/** Calls `start` and returns it with the ids of the timers it set while it ran. */
function withOwnTimers<T>(start: () => T): { value: T; timers: unknown[] } {
  const setTimer = vi.spyOn(globalThis, 'setTimeout');
  const value = start();
  const timers = setTimer.mock.results.map((result) => result.value);
  setTimer.mockRestore();
  return { value, timers };
}

describe('waitUntil', () => {
  it('resolves at once, without a timer, when the condition already holds', async () => {
    const condition = vi.fn(() => true);
    const { value, timers } = withOwnTimers(() => waitUntil(condition));
    const outcome = watch(value);

    expect(timers).toEqual([]);
    await Promise.resolve();
    await Promise.resolve();
    expect(outcome.state).toBe('resolved');
    expect(await checkedAgainLater(condition)).toBe(false);
  });

  it('resolves on the first check after the condition comes true', async () => {
    let ready = false;
    const condition = vi.fn(() => ready);
    const outcome = watch(waitUntil(condition));

    await vi.advanceTimersByTimeAsync(120);
    expect(outcome.state).toBe('pending');
    ready = true;
    await vi.advanceTimersByTimeAsync(50);

    expect(outcome.state).toBe('resolved');
    expect(condition).toHaveBeenCalledTimes(4);
    expect(await checkedAgainLater(condition)).toBe(false);
  });

  it('rejects with "Timeout exceeded" on the first check past the timeout', async () => {
    const condition = vi.fn(() => false);
    const outcome = watch(waitUntil(condition));

    await vi.advanceTimersByTimeAsync(1000);
    expect(outcome.state).toBe('pending');
    await vi.advanceTimersByTimeAsync(50);

    expect(outcome).toEqual({ state: 'rejected', error: new Error('Timeout exceeded') });
    expect(await checkedAgainLater(condition)).toBe(false);
  });

  it.each([
    { when: 'on the first check', failAt: 1 },
    { when: 'on a later check', failAt: 3 },
  ])('rejects with the error when the condition throws $when', async ({ failAt }) => {
    const fault = new Error('store gone');
    const condition = vi.fn(() => {
      if (condition.mock.calls.length === failAt) throw fault;
      return false;
    });
    const outcome = watch(waitUntil(condition));

    await vi.advanceTimersByTimeAsync(200);

    expect(outcome).toEqual({ state: 'rejected', error: fault });
    expect(condition).toHaveBeenCalledTimes(failAt);
    expect(await checkedAgainLater(condition)).toBe(false);
  });
});

describe('abortableYield', () => {
  it('rejects with the reason of an already aborted signal and starts no timer', async () => {
    const controller = new AbortController();
    controller.abort('superseded');

    const { value, timers } = withOwnTimers(() => abortableYield(controller.signal));
    const outcome = watch(value);
    await Promise.resolve();

    expect(outcome).toEqual({ state: 'rejected', error: 'superseded' });
    expect(timers).toEqual([]);
  });

  it.each([
    { what: 'resolves after one turn', abort: false, expected: { state: 'resolved' } },
    { what: 'rejects when aborted first', abort: true, expected: { state: 'rejected', error: 'newer input' } },
  ])('$what', async ({ abort, expected }) => {
    const controller = new AbortController();
    const clearTimer = vi.spyOn(globalThis, 'clearTimeout');
    const { value, timers } = withOwnTimers(() => abortableYield(controller.signal));
    const outcome = watch(value);

    if (abort) controller.abort('newer input');
    await vi.advanceTimersByTimeAsync(0);

    expect(outcome).toEqual(expected);
    expect(timers).toHaveLength(1);
    // An abort clears its timer; a turn that passed leaves nothing to clear.
    expect(clearTimer.mock.calls.some(([id]) => id === timers[0])).toBe(abort);
    clearTimer.mockRestore();
  });
});
