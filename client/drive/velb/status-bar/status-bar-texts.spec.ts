import { describe, expect, it } from 'vitest';

import type { DigitalOrder } from '../order-list';
import { canRefresh, lastUpdateText, pendingCount, remainingSpinMs } from './status-bar-texts';

const T = new Date(Date.UTC(2026, 11, 16, 9, 0, 0));
const after = (ms: number) => new Date(T.getTime() + ms);

describe('the VLB status bar', () => {
  it.each([
    [undefined, 'lastUpdatedNever', undefined],
    [59_000, 'lastUpdatedJustNow', undefined],
    [60_000, 'lastUpdatedOneMinuteAgo', undefined],
    [59 * 60_000, 'lastUpdatedMinutesAgo', { count: 59 }],
    [119 * 60_000, 'lastUpdatedOneHourAgo', undefined],
    [120 * 60_000, 'lastUpdatedHoursAgo', { count: 2 }],
  ])('%s ms after the fetch: %s', (age, key, params) => {
    expect(lastUpdateText(age === undefined ? undefined : T, after(age ?? 0))).toEqual({ key: `digitalOrderVelb.status.${key}`, ...(params ? { params } : {}) });
  });

  it.each([
    [false, undefined, 0, true],
    [true, undefined, 0, false],
    [false, T, 10_999, false],
    [false, T, 11_000, true],
    [true, T, 60_000, false],
  ])('refresh while loading %s, %s fetched, %s ms on: %s', (loading, last, ms, expected) => {
    expect(canRefresh(loading, last, after(ms))).toBe(expected);
  });

  it.each([
    [300, 700],
    [1_000, 0],
    [1_300, 700],
    [0, 1_000],
  ])('a fetch of %s ms spins %s ms more', (elapsed, remaining) => expect(remainingSpinMs(elapsed)).toBe(remaining));

  it('counts the open orders, those whose acknowledgement was reset among them', () => {
    const order = (status: DigitalOrder['status']): DigitalOrder => ({ id: status, contentHtml: '', status, isRevoked: false });
    expect(pendingCount([order('New'), order('AcknowledgementReset'), order('Acknowledged'), order('Completed'), order('New')])).toBe(3);
  });
});
