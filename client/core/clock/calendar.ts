const DAY_MS = 86_400_000;
const WEEK_MS = 604_800_000;
/** Monday 1969-12-29, the first day of ISO week 1 of 1970. */
const FIRST_ISO_MONDAY_MS = Date.UTC(1969, 11, 29);

export interface IsoWeek {
  readonly week: number;
  readonly weekYear: number;
}

const pad = (value: number, width: number) => String(value).padStart(width, '0');

/** The local calendar date as YYYY-MM-DD. */
export function toLocalDateString(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}

export function startOfLocalDay(date: Date = new Date()): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate());
}

export function isWithinInclusive(date: Date, from: Date, to: Date): boolean {
  return from.getTime() <= date.getTime() && date.getTime() <= to.getTime();
}

/** 1 (Monday) to 7 (Sunday). */
export function isoWeekday(date: Date): number {
  return date.getDay() === 0 ? 7 : date.getDay();
}

export function isoWeekOf(date: Date): IsoWeek {
  // The local calendar date, moved to UTC so daylight-saving days do not skew the arithmetic.
  const day = Date.UTC(date.getFullYear(), date.getMonth(), date.getDate());
  const thursday = thursdayOfWeek(day);
  const weekYear = new Date(thursday).getUTCFullYear();
  const firstThursday = thursdayOfWeek(Date.UTC(weekYear, 0, 4));
  return { week: 1 + Math.round((thursday - firstThursday) / WEEK_MS), weekYear };
}

function thursdayOfWeek(utcDay: number): number {
  const weekday = new Date(utcDay).getUTCDay() || 7;
  return utcDay + (4 - weekday) * DAY_MS;
}

/** The local date of an ISO weekday (1 = Monday) in an ISO week of a week-year. */
export function dateOfIsoWeekday(year: number, week: number, weekday: number): Date {
  const january4 = new Date(year, 0, 4);
  const monday = january4.getDate() - ((january4.getDay() + 6) % 7);
  return new Date(year, 0, monday + (week - 1) * 7 + (weekday - 1));
}

/** Whole weeks from ISO week 1 of 1970 to the given ISO week. */
export function isoWeekSerial(weekYear: number, week: number): number {
  const january4 = Date.UTC(weekYear, 0, 4);
  const monday = january4 - ((new Date(january4).getUTCDay() + 6) % 7) * DAY_MS + (week - 1) * 7 * DAY_MS;
  return (monday - FIRST_ISO_MONDAY_MS) / WEEK_MS;
}
