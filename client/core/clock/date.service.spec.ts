import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { DateService } from './date.service';

/** Samples a signal after every tick and keeps the distinct values in order. */
function changesOf<T>(read: () => T, ticks: number, equal = (a: T, b: T) => a === b): Promise<T[]> {
  const seen = [read()];
  return (async () => {
    for (let i = 0; i < ticks; i++) {
      await vi.advanceTimersByTimeAsync(1000);
      const value = read();
      if (!equal(value, seen[seen.length - 1])) seen.push(value);
    }
    return seen;
  })();
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  TestBed.resetTestingModule();
  vi.useRealTimers();
});

describe('DateService', () => {
  it('starts at its creation time and ticks once a second', async () => {
    vi.setSystemTime(new Date(2025, 2, 5, 8, 0, 0, 250));
    const clock = TestBed.inject(DateService);
    expect(clock.currentDate().getTime()).toBe(new Date(2025, 2, 5, 8, 0, 0, 250).getTime());

    await vi.advanceTimersByTimeAsync(999);
    expect(clock.currentDate().getSeconds()).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(clock.currentDate().getTime()).toBe(new Date(2025, 2, 5, 8, 0, 1, 250).getTime());
    await vi.advanceTimersByTimeAsync(3000);
    expect(clock.currentDate().getSeconds()).toBe(4);
  });

  it('runs one timer however many signals are read', () => {
    const before = vi.getTimerCount();
    const clock = TestBed.inject(DateService);
    [clock.currentDate(), clock.localToday(), clock.currentMinute(), clock.currentWeek()].forEach(String);

    expect(vi.getTimerCount() - before).toBe(1);
  });

  it('changes localToday and the weekday once, at local midnight', async () => {
    vi.setSystemTime(new Date(2025, 2, 8, 23, 59, 57)); // a Saturday
    const clock = TestBed.inject(DateService);
    const weekDays: number[] = [];

    const days = await changesOf(
      () => (weekDays.push(clock.currentWeekDay()), clock.localToday()),
      6,
      (a, b) => a === b,
    );

    expect(days.map((d) => d.getTime())).toEqual([new Date(2025, 2, 8).getTime(), new Date(2025, 2, 9).getTime()]);
    expect([...new Set(weekDays)]).toEqual([6, 7]);
    expect(clock.currentDay()).toBe(9);
  });

  it('derives minute, hour, week and week serial from the tick', async () => {
    vi.setSystemTime(new Date(2025, 11, 28, 23, 59, 59)); // Sunday of week 52
    const clock = TestBed.inject(DateService);
    expect([clock.currentWeek(), clock.currentWeekYear(), clock.currentHour(), clock.currentMinute()]).toEqual([52, 2025, 23, 59]);
    const serial = clock.currentWeekAndWeekYearAsNumber();

    await vi.advanceTimersByTimeAsync(1000);

    expect([clock.currentWeek(), clock.currentWeekYear(), clock.currentHour(), clock.currentMinute()]).toEqual([1, 2026, 0, 0]);
    expect(clock.currentWeekAndWeekYearAsNumber()).toBe(serial + 1);
  });
});
