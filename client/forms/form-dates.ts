// Date and time values of form fields: "DD.MM.YYYY" and "HH:MM" texts, read and shown with date-fns.
import { format, isValid, parse, parseISO } from 'date-fns';

const GERMAN_DATE = /^\d{1,2}\.\d{1,2}\.\d{4}$/;
const ISO_DATE = /^\d{4}-\d{2}-\d{2}$/;
const ISO_MOMENT = /^\d{4}-\d{2}-\d{2}T/;

/** The date a value names, or nothing; a day the calendar lacks is none. */
export function readFormDate(value: unknown): Date | undefined {
  if (typeof value !== 'string') return undefined;
  const text = value.trim();
  let date: Date | undefined;
  if (GERMAN_DATE.test(text)) date = parse(text, 'd.M.yyyy', new Date(0));
  else if (ISO_DATE.test(text)) date = parse(text, 'yyyy-MM-dd', new Date(0));
  else if (ISO_MOMENT.test(text)) date = parseISO(text);
  return date && isValid(date) ? date : undefined;
}

/** What the date field shows: "3.2.2026", or the text itself when it names no date. */
export function showFormDate(value: unknown): string {
  if (value === null || value === undefined || value === '') return '';
  const date = readFormDate(value);
  return date ? format(date, 'd.M.yyyy') : String(value);
}

/** The picker's start: the value's date, else now. */
export function datePickerStart(value: unknown, now: Date): string {
  return format(readFormDate(value) ?? now, "yyyy-MM-dd'T'HH:mm:ss");
}

/** The value of a confirmed date: "03.02.2026", or null when the picker gave no readable date. */
export function confirmedFormDate(picked: unknown): string | null {
  const date = typeof picked === 'string' ? parseISO(picked) : undefined;
  return date && isValid(date) ? format(date, 'dd.MM.yyyy') : null;
}

/** "HH:MM" of a value or a picker's text: the part after "T" when there is one, cut to five characters. */
export function cutFormTime(value: unknown): string {
  if (typeof value !== 'string' || value === '') return '';
  const at = value.indexOf('T');
  return (at < 0 ? value : value.slice(at + 1)).slice(0, 5);
}

/** The picker's start on the fixed day, with the value's time or the current one. */
export function timePickerStart(value: unknown, now: Date): string {
  const time = cutFormTime(value) || format(now, 'HH:mm');
  return `1999-07-07T${time}:00`;
}
