import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { UserStore } from '../core/user/user.store';
import type { UserProfile } from '../core/user/user-profile';
import { GeolocationService } from './geolocation.service';
import { RideStore } from './ride.store';
import { UnclaimedStreamService } from './unclaimed-stream.service';

const profileA: UserProfile = { userId: 7, customerId: 3 };

/** The stores as they stand when the page starts; what changes later is changed through the signals. */
function start(state: { usersRead: boolean; profile: UserProfile | null; readFor: UserProfile | null | undefined; running?: boolean; restored?: boolean }) {
  const users = { initialized: signal(state.usersRead), userProfile: signal(state.profile) };
  const rides = {
    ridesReadFor: signal(state.readFor),
    rideRunning: signal(state.running ?? false),
    restoredRide: signal<object | undefined>(state.restored ? {} : undefined),
  };
  const stopUnclaimedStream = vi.fn(async () => undefined);
  TestBed.configureTestingModule({
    providers: [
      { provide: UserStore, useValue: users },
      { provide: RideStore, useValue: rides },
      { provide: GeolocationService, useValue: { stopUnclaimedStream } },
    ],
  });
  TestBed.inject(UnclaimedStreamService);
  TestBed.tick();
  return { users, rides, stops: () => stopUnclaimedStream.mock.calls.length };
}

afterEach(() => TestBed.resetTestingModule());

describe('UnclaimedStreamService', () => {
  it.each([
    { page: 'nobody logged in', usersRead: true, profile: null, readFor: null, stops: 1 },
    { page: 'a user without a ride', usersRead: true, profile: profileA, readFor: profileA, stops: 1 },
    { page: 'a user whose ride waits to be continued', usersRead: true, profile: profileA, readFor: profileA, restored: true, stops: 0 },
    { page: 'a user whose ride runs', usersRead: true, profile: profileA, readFor: profileA, running: true, stops: 0 },
    { page: 'the stored user not read yet', usersRead: false, profile: null, readFor: null, stops: 0 },
    { page: 'the rides still being read', usersRead: true, profile: profileA, readFor: undefined, stops: 0 },
    { page: 'the rides read for the profile before the user', usersRead: true, profile: profileA, readFor: null, stops: 0 },
  ])('$page: stops the stream $stops time(s)', (state) => {
    const { stops } = start(state);
    expect(stops()).toBe(state.stops);
  });

  it('decides once the rides of the user read are known, and only once', () => {
    const { users, rides, stops } = start({ usersRead: false, profile: null, readFor: null });
    users.initialized.set(true);
    users.userProfile.set(profileA);
    TestBed.tick();
    expect(stops()).toBe(0);

    rides.ridesReadFor.set(profileA);
    rides.restoredRide.set({});
    TestBed.tick();
    // The ride is ended later: its page's own stream stops with it, not through this.
    rides.restoredRide.set(undefined);
    TestBed.tick();
    expect(stops()).toBe(0);
  });
});
