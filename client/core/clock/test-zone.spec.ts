import { describe, expect, it } from 'vitest';

// The test configuration fixes the zone; these cases only hold east of UTC with daylight saving.
describe('the zone the client tests run in', () => {
  it.each([
    { date: new Date(2026, 0, 15, 12), offsetMinutes: -60 },
    { date: new Date(2026, 6, 15, 12), offsetMinutes: -120 },
  ])('is an hour or two east of UTC on $date', ({ date, offsetMinutes }) => {
    expect(date.getTimezoneOffset()).toBe(offsetMinutes);
  });
});
