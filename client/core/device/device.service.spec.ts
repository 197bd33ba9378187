import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { DeviceService } from './device.service';
import { NetworkStatusService } from './network-status.service';

afterEach(() => vi.restoreAllMocks());

describe('DeviceService foreground watch', () => {
  it('reports the state at once and every change until aborted', () => {
    let visibility: DocumentVisibilityState = 'visible';
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
    const seen: boolean[] = [];
    const watch = new AbortController();

    TestBed.inject(DeviceService).watchForeground((visible) => seen.push(visible), watch.signal);
    visibility = 'hidden';
    document.dispatchEvent(new Event('visibilitychange'));
    watch.abort();
    visibility = 'visible';
    document.dispatchEvent(new Event('visibilitychange'));

    expect(seen).toEqual([true, false]);
  });

  it('does nothing with an aborted signal', () => {
    const callback = vi.fn();

    TestBed.inject(DeviceService).watchForeground(callback, AbortSignal.abort());

    expect(callback).not.toHaveBeenCalled();
  });
});

describe('NetworkStatusService', () => {
  it('follows the window\'s online and offline events', () => {
    const service = TestBed.inject(NetworkStatusService);
    const seen = [service.isOnline()];

    window.dispatchEvent(new Event('offline'));
    seen.push(service.isOnline());
    window.dispatchEvent(new Event('online'));
    seen.push(service.isOnline());

    expect(seen).toEqual([true, false, true]);
  });
});
