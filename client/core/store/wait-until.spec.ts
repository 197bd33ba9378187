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

describe('waitUntil', () => {
  it('resolves at once, without a timer, when the condition already holds', async () => {
    const outcome = watch(waitUntil(() => true));

    expect(vi.getTimerCount()).toBe(0);
    await Promise.resolve();
    await Promise.resolve();
    expect(outcome.state).toBe('resolved');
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
    expect(vi.getTimerCount()).toBe(0);
  });

  it('rejects with "Timeout exceeded" on the first check past the timeout', async () => {
    const outcome = watch(waitUntil(() => false));

    await vi.advanceTimersByTimeAsync(1000);
    expect(outcome.state).toBe('pending');
    await vi.advanceTimersByTimeAsync(50);

    expect(outcome).toEqual({ state: 'rejected', error: new Error('Timeout exceeded') });
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    { when: 'on the first check', failAt: 1 },
    { when: 'on a later check', failAt: 3 },
  ])('rejects with the error when the condition throws $when', async ({ failAt }) => {
    let checks = 0;
    const fault = new Error('store gone');
    const outcome = watch(
      waitUntil(() => {
        if (++checks === failAt) throw fault;
        return false;
      }),
    );

    await vi.advanceTimersByTimeAsync(200);

    expect(outcome).toEqual({ state: 'rejected', error: fault });
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('abortableYield', () => {
  it('rejects with the reason of an already aborted signal and starts no timer', async () => {
    const controller = new AbortController();
    controller.abort('superseded');

    const outcome = watch(abortableYield(controller.signal));
    await Promise.resolve();

    expect(outcome).toEqual({ state: 'rejected', error: 'superseded' });
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    { what: 'resolves after one turn', abort: false, expected: { state: 'resolved' } },
    { what: 'rejects when aborted first', abort: true, expected: { state: 'rejected', error: 'newer input' } },
  ])('$what', async ({ abort, expected }) => {
    const controller = new AbortController();
    const outcome = watch(abortableYield(controller.signal));

    if (abort) controller.abort('newer input');
    await vi.advanceTimersByTimeAsync(0);

    expect(outcome).toEqual(expected);
    expect(vi.getTimerCount()).toBe(0);
  });
});
