import { describe, expect, it } from 'vitest';

import {
  dateOfIsoWeekday,
  isWithinInclusive,
  isoWeekOf,
  isoWeekSerial,
  isoWeekday,
  startOfLocalDay,
  toLocalDateString,
} from './calendar';

describe('calendar', () => {
  it.each([
    { date: new Date(2025, 2, 5, 0, 30), text: '2025-03-05' },
    { date: new Date(2025, 11, 31, 23, 59), text: '2025-12-31' },
    { date: new Date(987, 0, 9), text: '0987-01-09' },
  ])('writes $date as $text', ({ date, text }) => {
    expect(toLocalDateString(date)).toBe(text);
  });

  it.each([
    { date: new Date(2025, 11, 29), week: 1, weekYear: 2026 },
    { date: new Date(2021, 0, 1), week: 53, weekYear: 2020 },
    { date: new Date(2021, 0, 4), week: 1, weekYear: 2021 },
    { date: new Date(2024, 11, 30, 23, 59), week: 1, weekYear: 2025 },
    { date: new Date(2025, 2, 30, 12), week: 13, weekYear: 2025 },
  ])('puts $date into week $week of $weekYear', ({ date, week, weekYear }) => {
    expect(isoWeekOf(date)).toEqual({ week, weekYear });
  });

  it.each([
    { year: 2026, week: 1, weekday: 1, date: new Date(2025, 11, 29) },
    { year: 2020, week: 53, weekday: 5, date: new Date(2021, 0, 1) },
    { year: 2025, week: 10, weekday: 7, date: new Date(2025, 2, 9) },
  ])('finds weekday $weekday of week $week of $year', ({ year, week, weekday, date }) => {
    expect(dateOfIsoWeekday(year, week, weekday)).toEqual(date);
  });

  it.each([
    { weekYear: 1970, week: 1, serial: 0 },
    { weekYear: 1970, week: 2, serial: 1 },
  ])('numbers week $week of $weekYear as $serial', ({ weekYear, week, serial }) => {
    expect(isoWeekSerial(weekYear, week)).toBe(serial);
  });

  it('numbers consecutive weeks one apart, also across a 53-week year', () => {
    expect(isoWeekSerial(2021, 1) - isoWeekSerial(2020, 53)).toBe(1);
    expect(isoWeekSerial(2020, 53) - isoWeekSerial(2020, 52)).toBe(1);
  });

  it('counts Sunday as 7 and Monday as 1', () => {
    expect([isoWeekday(new Date(2025, 2, 9)), isoWeekday(new Date(2025, 2, 10))]).toEqual([7, 1]);
  });

  it('starts the day at local midnight and compares ranges inclusively', () => {
    const day = new Date(2025, 2, 5, 17, 45, 12, 9);
    expect(startOfLocalDay(day)).toEqual(new Date(2025, 2, 5));
    expect(isWithinInclusive(day, day, day)).toBe(true);
    expect(isWithinInclusive(day, new Date(day.getTime() + 1), new Date(2026, 0))).toBe(false);
  });
});
