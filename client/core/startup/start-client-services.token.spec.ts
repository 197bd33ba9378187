import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { type Event, NavigationCancel, NavigationCancellationCode, NavigationEnd, NavigationError, Router } from '@angular/router';
import { Subject } from 'rxjs';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { UserStore } from '../user/user.store';
import { LATER_CLIENT_SERVICES } from './later-client-services';
import { FIRST_NAVIGATION_LIMIT_MS } from './after-first-page-preloading';
import { CLIENT_SERVICES, LATER_CHUNK_TRIES, START_CLIENT_SERVICES, loadWithRetries } from './start-client-services.token';

/** Every long-running service replaced by a stand-in that notes its creation; someone logged in unless told. */
function startWithStandIns(loggedIn = true) {
  const created: string[] = [];
  const events = new Subject<Event>();
  const initialNavigation = vi.fn();
  const setUpLocationChangeListener = vi.fn();
  TestBed.configureTestingModule({
    providers: [
      ...[...CLIENT_SERVICES, ...LATER_CLIENT_SERVICES].map((service) => ({
        provide: service,
        useFactory: () => created.push(service.name),
      })),
      { provide: Router, useValue: { events, initialNavigation, setUpLocationChangeListener } },
      { provide: UserStore, useValue: { currentUser: signal(loggedIn ? { id: 7 } : null) } },
    ],
  });
  TestBed.inject(START_CLIENT_SERVICES)();
  return { created, events, initialNavigation, setUpLocationChangeListener };
}

const early = CLIENT_SERVICES.map((service) => service.name);
const later = LATER_CLIENT_SERVICES.map((service) => service.name);

describe('starting the long-running services', () => {
  afterEach(() => vi.useRealTimers());

  it.each<[string, Event]>([
    ['has ended', new NavigationEnd(1, '/home', '/login')],
    ['was cancelled', new NavigationCancel(1, '/home', 'redirect', NavigationCancellationCode.Redirect)],
    ['failed', new NavigationError(1, '/home', new Error('no chunk'))],
  ])('creates the early ones before routing, the others once the first navigation %s and a frame is drawn', async (_, end) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame'] });
    const { created, events, initialNavigation } = startWithStandIns();
    expect(created).toEqual(early);
    expect(initialNavigation).toHaveBeenCalledOnce();

    await vi.advanceTimersByTimeAsync(100);
    expect(created).toEqual(early);

    events.next(end);
    await vi.advanceTimersByTimeAsync(0);
    expect(created).toEqual(early);
    await vi.waitFor(async () => {
      await vi.advanceTimersByTimeAsync(20);
      expect(created).toEqual([...early, ...later]);
    });

    TestBed.inject(START_CLIENT_SERVICES)();
    events.next(new NavigationEnd(2, '/settings', '/settings'));
    await vi.advanceTimersByTimeAsync(100);
    expect(created).toEqual([...early, ...later]);
    expect(initialNavigation).toHaveBeenCalledOnce();
  });

  it.each([
    ['someone is logged in and the first navigation never ends', true],
    ['nobody is logged in and the frame never navigates', false],
  ])('creates the later ones after a bounded wait when %s', async (_, loggedIn) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame'] });
    const { created } = startWithStandIns(loggedIn);

    await vi.advanceTimersByTimeAsync(FIRST_NAVIGATION_LIMIT_MS - 1);
    expect(created).toEqual(early);
    await vi.advanceTimersByTimeAsync(1);
    await vi.waitFor(async () => {
      await vi.advanceTimersByTimeAsync(20);
      expect(created).toEqual([...early, ...later]);
    });
  });

  it.each([
    ['someone is logged in', true, 1, 0],
    ['nobody is logged in, so the frame goes to the login by itself', false, 0, 1],
  ])('navigates to the address at once only when %s', (_, loggedIn, navigations, listeners) => {
    const { initialNavigation, setUpLocationChangeListener } = startWithStandIns(loggedIn);
    expect(initialNavigation).toHaveBeenCalledTimes(navigations);
    expect(setUpLocationChangeListener).toHaveBeenCalledTimes(listeners);
  });
});

describe('loading the later services chunk', () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    ['at once', 0, 'chunk'],
    ['after a load cut short by a navigation', 1, 'chunk'],
    ['on the last try', LATER_CHUNK_TRIES - 1, 'chunk'],
    ['never, once every try failed', LATER_CHUNK_TRIES, 'Load failed'],
  ])('gives the chunk %s', async (_, failures, outcome) => {
    vi.useFakeTimers();
    let asked = 0;
    const load = vi.fn(async () => {
      asked++;
      if (asked <= failures) throw new TypeError('Load failed');
      return 'chunk';
    });
    const loaded = loadWithRetries(load).catch((error: Error) => error.message);
    await vi.runAllTimersAsync();
    expect(await loaded).toBe(outcome);
    expect(load).toHaveBeenCalledTimes(Math.min(failures + 1, LATER_CHUNK_TRIES));
  });
});
