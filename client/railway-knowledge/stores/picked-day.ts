/**
 * The local midnight of the day a date picker's value names: its first ten characters, read as
 * text, so that the offset the picker writes never moves the day.
 */
export function pickedDay(value: string | null | undefined, fallback: Date = new Date()): Date {
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(value ?? '');
  if (!match) return new Date(fallback.getFullYear(), fallback.getMonth(), fallback.getDate());
  return new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
}
