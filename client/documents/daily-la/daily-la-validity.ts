import {
  addDays,
  addWeeks,
  differenceInCalendarDays,
  getISODay,
  getISOWeeksInYear,
  startOfDay,
  startOfISOWeek,
  startOfISOWeekYear,
} from 'date-fns';

import type { FileEntry } from '../catalogue/file-entry';

export type DailyLaTitle =
  | 'laFileValidity.yesterday'
  | 'laFileValidity.today'
  | 'laFileValidity.tomorrow'
  | 'laFileValidity.previousWeek'
  | 'laFileValidity.currentWeek'
  | 'laFileValidity.nextWeek'
  | 'laFileValidity.previous'
  | 'laFileValidity.current'
  | 'laFileValidity.next';

export interface DailyLaFolderStatus {
  readonly status: 'success' | 'danger' | 'warning';
  readonly translationKey: string;
}

const DAY_SCHEME_REGIONS = ['Nord', 'Süd', 'Ost', 'Mitte', 'Südost', 'Lindbahn'];

const SCHEME_A = /^(20[0-9][0-9]-(0[1-9]|1[0-2])-(0[1-9]|[1-2][0-9]|[3][0-1]))_.*\.pdf$/;
const SCHEME_B = /^([0-9][0-9])(0[1-9]|1[0-2])(0[1-9]|[1-2][0-9]|[3][0-1])\s.*\.pdf$/;
const SCHEME_C = /^.*\s(20[0-9][0-9])((0[1-9]|1[0-2])(0[1-9]|[1-2][0-9]|[3][0-1])|(wk)(0[1-9]|[1-4][0-9]|5[0-3]))\s.*\.pdf$/;
const SCHEME_D = /^LA-(0[1-9]|[1-4][0-9]|5[0-3])(?:\.-(0[1-9]|[1-4][0-9]|5[0-3]))?\.(\d{4})(?:\s-\s(\d+)\.Änderung)?\.(pdf)$/;

// Names may arrive decomposed ("u" + combining diaeresis); the schemes are written composed.
const nfc = (text: string) => text.normalize('NFC');

/** The local date, or nothing for a date the calendar lacks (no rolling over into the next month). */
function strictDate(year: number, month: number, day: number): Date | undefined {
  const date = new Date(year, month - 1, day);
  date.setFullYear(year); // years below 100 would otherwise count from 1900
  return date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day ? date : undefined;
}

/** The Monday of ISO week `week` of `year`, or nothing when that year has no such week. */
function isoWeekMonday(year: number, week: number): Date | undefined {
  const inYear = new Date(year, 0, 4);
  if (week < 1 || week > getISOWeeksInYear(inYear)) return undefined;
  return addWeeks(startOfISOWeekYear(inYear), week - 1);
}

const EPOCH_MONDAY = new Date(1969, 11, 29);
const weekIndex = (monday: Date) => Math.round(differenceInCalendarDays(monday, EPOCH_MONDAY) / 7);
const sameDay = (a: Date, b: Date) => differenceInCalendarDays(a, b) === 0;

function dayTitle(date: Date | undefined, today: Date): DailyLaTitle | undefined {
  if (!date) return undefined;
  const offset = differenceInCalendarDays(date, today);
  if (offset === -1) return 'laFileValidity.yesterday';
  if (offset === 0) return 'laFileValidity.today';
  if (offset === 1) return 'laFileValidity.tomorrow';
  return undefined;
}

function weekTitle(monday: Date | undefined, today: Date): DailyLaTitle | undefined {
  if (!monday) return undefined;
  const offset = weekIndex(monday) - weekIndex(startOfISOWeek(today));
  if (offset === -1) return 'laFileValidity.previousWeek';
  if (offset === 0) return 'laFileValidity.currentWeek';
  if (offset === 1) return 'laFileValidity.nextWeek';
  return undefined;
}

function titleByDate(scheme: 'A' | 'B' | 'C', name: string, today: Date): DailyLaTitle | undefined {
  if (scheme === 'A') {
    const match = SCHEME_A.exec(name);
    if (!match) return undefined;
    const [year, month, day] = match[1].split('-').map(Number);
    return dayTitle(strictDate(year, month, day), today);
  }
  if (scheme === 'B') {
    const match = SCHEME_B.exec(name);
    return match ? dayTitle(strictDate(2000 + Number(match[1]), Number(match[2]), Number(match[3])), today) : undefined;
  }
  const match = SCHEME_C.exec(name);
  if (!match) return undefined;
  const year = Number(match[1]);
  if (match[5] === 'wk') return weekTitle(isoWeekMonday(year, Number(match[6])), today);
  return dayTitle(strictDate(year, Number(match[3]), Number(match[4])), today);
}

interface Issue {
  readonly entry: { title?: string; validFrom?: string; validTo?: string };
  readonly from: Date;
  readonly to: Date;
}

/** The "CZ" issues: Friday of the first named week to the Thursday one or two weeks on. */
function titleIssues(files: { name: string; title?: string; validFrom?: string; validTo?: string }[], today: Date): void {
  const issues: Issue[] = [];
  for (const entry of files) {
    const match = SCHEME_D.exec(nfc(entry.name));
    const monday = match ? isoWeekMonday(Number(match[3]), Number(match[1])) : undefined;
    if (!match || !monday || (match[2] !== undefined && !isoWeekMonday(Number(match[3]), Number(match[2])))) continue;
    const from = addDays(monday, 4);
    const to = addDays(from, match[2] === undefined ? 6 : 13);
    entry.validFrom = startOfDay(from).toUTCString();
    entry.validTo = startOfDay(to).toUTCString();
    issues.push({ entry, from, to });
  }
  if (issues.length === 0) return;

  const weekday = getISODay(today);
  const monday = startOfISOWeek(today);
  let previousBoundary = addDays(monday, weekday <= 4 ? 3 - 7 : 3);
  let nextBoundary = addDays(monday, weekday >= 5 ? 4 + 7 : 4);
  for (const issue of issues) {
    if (differenceInCalendarDays(today, issue.from) < 0 || differenceInCalendarDays(issue.to, today) < 0) continue;
    issue.entry.title = 'laFileValidity.current';
    if (differenceInCalendarDays(issue.from, previousBoundary) < 0) previousBoundary = addDays(issue.from, -1);
    if (differenceInCalendarDays(issue.to, nextBoundary) > 0) nextBoundary = addDays(issue.to, 1);
  }
  for (const issue of issues) {
    if (sameDay(issue.to, previousBoundary)) issue.entry.title = 'laFileValidity.previous';
    if (sameDay(issue.from, nextBoundary)) issue.entry.title = 'laFileValidity.next';
  }
}

function schemeOf(folderName: string): 'A' | 'B' | 'C' | 'D' | undefined {
  const name = nfc(folderName);
  if (DAY_SCHEME_REGIONS.includes(name)) return 'A';
  if (name === 'RVX') return 'B';
  if (name === 'NL') return 'C';
  if (name === 'CZ') return 'D';
  return undefined;
}

/**
 * A copy of the daily La entries in which each region's files carry their validity title
 * relative to `date` (and, for "CZ", the issue's `validFrom` and `validTo`). Titles are for
 * display only: the stored entries keep the server's.
 */
export function dailyLaValidityTitles<T extends FileEntry>(almanacIdentifier: string, entries: readonly T[], date = new Date()): T[] {
  const copy = structuredClone(entries) as { -readonly [K in keyof T]: T[K] }[];
  const today = startOfDay(date);
  for (const folder of copy) {
    if (folder.fileType !== 'dir' || folder.parentUuid !== almanacIdentifier) continue;
    const scheme = schemeOf(folder.name);
    if (!scheme) continue;
    const files = copy.filter((entry) => entry.fileType !== 'dir' && entry.parentUuid === folder.uuid);
    if (scheme === 'D') {
      titleIssues(files, today);
      continue;
    }
    for (const file of files) {
      const title = titleByDate(scheme, nfc(file.name), today);
      if (title) file.title = title;
    }
  }
  return copy as T[];
}

const RATED_REGIONS = [...DAY_SCHEME_REGIONS, 'RVX'];

/**
 * Whether a region folder holds a valid daily La at `now`: danger without one, a warning from
 * 18:00 while tomorrow's is missing, success otherwise. Nothing for a folder without path or of
 * a region that is not rated.
 */
export function dailyLaFolderStatus(
  files: readonly { readonly title?: string }[],
  now: Date,
  folder: { readonly name: string; readonly path?: string },
): DailyLaFolderStatus | undefined {
  if (!folder.path || !RATED_REGIONS.includes(nfc(folder.name))) return undefined;
  if (files.length === 0) return { status: 'danger', translationKey: 'documentViewer.dailyLa.noCurrentLaLoaded' };
  const hour = now.getHours();
  const has = (title: DailyLaTitle) => files.some((file) => file.title === title);
  const tomorrow = has('laFileValidity.tomorrow');
  if (has('laFileValidity.today') || has('laFileValidity.yesterday') || (hour >= 21 && tomorrow)) {
    return !tomorrow && hour >= 18
      ? { status: 'warning', translationKey: 'documentViewer.dailyLa.tomorrowNotLoaded' }
      : { status: 'success', translationKey: '' };
  }
  return { status: 'danger', translationKey: 'documentViewer.dailyLa.noValidLaAvailable' };
}
