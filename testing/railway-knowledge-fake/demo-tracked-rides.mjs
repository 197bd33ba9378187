// The demo crew's tracked rides over the demo network: a complete one, one whose gap one station
// closes (its recording failed) and one that needs a walk over a junction (no end station).
const DAY = 24 * 60 * 60 * 1000;

/** A day as "YYYY-MM-DD", local time. */
export const isoDay = (date) =>
  `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;

const ride = (id, trainNumber, daysAgo, stations, extra = {}) => ({
  id,
  trainNumber,
  createdAt: isoDay(new Date(Date.now() - daysAgo * DAY)),
  failed: false,
  withoutEnd: false,
  recorded: stations,
  stations: [...stations],
  calculated: [],
  ...extra,
});

export function demoTrackedRides() {
  return {
    1001: [
      ride(7001, 'RE 21010', 1, [1, 2, 3, 4], { calculated: [2] }),
      ride(7002, 'RB 21512', 2, [5, 6, 8], { failed: true }),
      ride(7003, 'RE 21720', 3, [1, 2, 3, 11, 12, 8], { withoutEnd: true }),
    ],
    1002: [ride(7101, 'RB 81', 1, [8, 13, 14])],
  };
}
