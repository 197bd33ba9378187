import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { NetworkStatusService } from './network-status.service';

afterEach(() => vi.restoreAllMocks());

describe('NetworkStatusService', () => {
  it.each([
    { startsOnline: true, events: ['offline', 'online', 'offline'], seen: [false, true, false] },
    { startsOnline: false, events: ['online'], seen: [true] },
  ])('starts with the webview flag $startsOnline and follows $events', ({ startsOnline, events, seen }) => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(startsOnline);
    const service = TestBed.inject(NetworkStatusService);
    const shown = [service.isOnline()];

    for (const event of events) {
      window.dispatchEvent(new Event(event));
      shown.push(service.isOnline());
    }

    expect(shown).toEqual([startsOnline, ...seen]);
  });

  it('stops listening when the application is torn down', () => {
    const service = TestBed.inject(NetworkStatusService);
    const before = service.isOnline();

    TestBed.resetTestingModule();
    window.dispatchEvent(new Event(before ? 'offline' : 'online'));

    expect(service.isOnline()).toBe(before);
  });
});
