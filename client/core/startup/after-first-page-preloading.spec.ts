import { afterEach, describe, expect, it, vi } from 'vitest';
import { Observable, of } from 'rxjs';

import { AfterFirstPagePreloading, FIRST_FRAME_LIMIT_MS } from './after-first-page-preloading';

/** Subscribes to a preload of its own route and counts how often its load ran. */
function preloadCounting(strategy: AfterFirstPagePreloading) {
  const loads = { count: 0 };
  const load = (): Observable<unknown> => {
    loads.count++;
    return of('chunk');
  };
  strategy.preload({ path: 'a' }, load).subscribe();
  return loads;
}

describe('preloading after the first page', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('loads nothing before the page has drawn a frame, then every route once', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame'] });
    const strategy = new AfterFirstPagePreloading();
    const first = preloadCounting(strategy);
    const second = preloadCounting(strategy);
    await vi.advanceTimersByTimeAsync(1);
    expect([first.count, second.count]).toEqual([0, 0]);

    await vi.advanceTimersByTimeAsync(50);
    const later = preloadCounting(strategy);
    await vi.advanceTimersByTimeAsync(0);
    expect([first.count, second.count, later.count]).toEqual([1, 1, 1]);
  });

  it('still loads when the window draws no frame (hidden), after the limit', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    vi.stubGlobal('requestAnimationFrame', () => 0);
    const loads = preloadCounting(new AfterFirstPagePreloading());
    await vi.advanceTimersByTimeAsync(FIRST_FRAME_LIMIT_MS - 1);
    expect(loads.count).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(loads.count).toBe(1);
  });
});
