// Ride upload: the start and end stations (`syncrideknowledge/submitStation`) and the coordinates
// (`syncrideknowledge/coordinates`) of recorded rides. Each ride is kept once under its `rideUid`
// in `fake.data.rides`: train number, locomotive types, the first Start and End station and the
// coordinates by `idx`. A repeat is counted; a repeat with other values is noted as a conflict,
// so a test can see that a ride arrived whole and once.
import { isDeepStrictEqual } from 'node:util';

import { refused } from '../sync-fake.mjs';
import { bySecret } from './login.mjs';
import { UNKNOWN_DEVICE } from './registration.mjs';

const ACCEPTED = { success: true, result: 'ok' };

function parsed(text) {
  try {
    return JSON.parse(text ?? '');
  } catch {
    return undefined;
  }
}

/** @param {import('../sync-fake.mjs').SyncFake} fake */
function rideOf(fake, uid, user) {
  const rides = (fake.data.rides ??= {});
  return (rides[uid] ??= {
    rideUid: uid,
    userId: user.id,
    trainNumber: undefined,
    locomotionType: undefined,
    start: undefined,
    end: undefined,
    coordinates: {},
    repeats: { start: 0, end: 0, coordinates: 0 },
    conflicts: [],
  });
}

/** Keeps the first value; a later other one is a conflict. */
function keep(ride, field, value, counter) {
  if (ride[field] === undefined) {
    ride[field] = value;
    return;
  }
  if (counter) ride.repeats[counter]++;
  if (!isDeepStrictEqual(ride[field], value)) ride.conflicts.push({ field, kept: ride[field], got: value });
}

/** The coordinates' idx values as the fake holds them, in order. */
export const coordinateIndexes = (ride) => Object.keys(ride?.coordinates ?? {}).map(Number).sort((a, b) => a - b);

/** One line about a ride request for the demo log. */
export function rideRequestSummary(request) {
  if (request.name === 'syncrideknowledge/submitStation') {
    const station = parsed(request.form?.station);
    return `${request.form?.type} station ${station?.name ?? '?'} (train ${request.form?.trainNumber}, loco types ${request.form?.locomotionType ?? '–'})`;
  }
  if (request.name === 'syncrideknowledge/coordinates') {
    const list = parsed(request.form?.coordinates);
    return Array.isArray(list) && list.length ? `coordinates idx ${list[0].idx}–${list.at(-1).idx}` : 'no coordinates';
  }
  return undefined;
}

/** @param {import('../sync-fake.mjs').SyncFake} fake */
export function installRides(fake) {
  fake.action('syncrideknowledge/submitStation', (request) => {
    const user = bySecret(fake, request.form.syncSecret);
    if (!user) return refused(UNKNOWN_DEVICE);
    const { rideUid, type } = request.form;
    const station = parsed(request.form.station);
    const locomotionType = parsed(request.form.locomotionType);
    if (!rideUid || (type !== 'Start' && type !== 'End') || typeof station !== 'object' || !Array.isArray(locomotionType)) {
      return refused('Invalid station');
    }
    const ride = rideOf(fake, rideUid, user);
    keep(ride, 'trainNumber', request.form.trainNumber);
    keep(ride, 'locomotionType', locomotionType);
    keep(ride, type === 'Start' ? 'start' : 'end', station, type === 'Start' ? 'start' : 'end');
    return ACCEPTED;
  });

  fake.action('syncrideknowledge/coordinates', (request) => {
    const user = bySecret(fake, request.form.syncSecret);
    if (!user) return refused(UNKNOWN_DEVICE);
    const list = parsed(request.form.coordinates);
    if (!request.form.rideUid || !Array.isArray(list) || list.some((c) => !Number.isInteger(c?.idx))) return refused('Invalid coordinates');
    const ride = rideOf(fake, request.form.rideUid, user);
    for (const coordinate of list) {
      const held = ride.coordinates[coordinate.idx];
      if (held === undefined) ride.coordinates[coordinate.idx] = coordinate;
      else {
        ride.repeats.coordinates++;
        if (!isDeepStrictEqual(held, coordinate)) ride.conflicts.push({ field: `coordinates[${coordinate.idx}]`, kept: held, got: coordinate });
      }
    }
    return ACCEPTED;
  });
}
