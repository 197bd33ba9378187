import { addDays } from 'date-fns';

import { toLocalDateString } from '../../core/clock/calendar';

export interface DateOption {
  readonly value: string;
  readonly date: Date;
  readonly labelKey: string;
}

/** Yesterday, today and tomorrow around the given local midnight. */
export function dateOptions(today: Date): DateOption[] {
  return (['yesterday', 'today', 'tomorrow'] as const).map((name, i) => {
    const date = addDays(today, i - 1);
    return { value: toLocalDateString(date), date, labelKey: `components.dateSelection.${name}` };
  });
}

/**
 * A train number from what was typed: null for anything but a whole number from 1, so no 0,
 * fraction, sign or exponent reaches an address.
 */
export function parseTrainNumber(text: string | null | undefined): number | null {
  const trimmed = (text ?? '').trim();
  if (!/^[0-9]+$/.test(trimmed)) return null;
  const value = Number(trimmed);
  return Number.isSafeInteger(value) && value >= 1 ? value : null;
}
