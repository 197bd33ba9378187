import { describe, expect, it } from 'vitest';

import { dateOptions, parseTrainNumber } from './drive-config-values';

describe('drive configuration values', () => {
  it.each([
    ['4711', 4711],
    [' 12 ', 12],
    ['', null],
    ['0', null],
    ['007', 7],
    ['-5', null],
    ['+5', null],
    ['1.5', null],
    ['1e3', null],
    ['12a', null],
    ['99999999999999999999', null],
  ])('train number %j gives %j', (text, expected) => expect(parseTrainNumber(text)).toBe(expected));

  it('offers yesterday, today and tomorrow, across a month end', () => {
    expect(dateOptions(new Date(2026, 11, 31)).map((o) => [o.value, o.labelKey])).toEqual([
      ['2026-12-30', 'components.dateSelection.yesterday'],
      ['2026-12-31', 'components.dateSelection.today'],
      ['2027-01-01', 'components.dateSelection.tomorrow'],
    ]);
  });
});
