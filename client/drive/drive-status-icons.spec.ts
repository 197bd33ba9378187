import { describe, expect, it } from 'vitest';

import { runningDriveIcons } from './drive-status-icons.component';

const names = (running: Parameters<typeof runningDriveIcons>[0]) => runningDriveIcons(running).map((path) => path.split('/').pop());
const none = { velb: false, qxb: false, ride: false, advisory: false };

describe('the drive status icons', () => {
  it.each([
    [none, []],
    [{ ...none, ride: true, advisory: true }, ['track-ride.svg', 'eco-outline.svg']],
    [{ velb: true, qxb: true, ride: true, advisory: true }, ['digital-order-vl.svg', 'digital-order-qx.svg', 'track-ride.svg', 'eco-outline.svg']],
    [{ ...none, qxb: true }, ['digital-order-qx.svg']],
  ])('%j shows %j', (running, icons) => expect(names(running)).toEqual(icons));
});
