import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { LoggerService } from '../logging/logger.service';
import { KeepAwakeService } from './keep-awake.service';

class FakeLock {
  released = false;
  async release() {
    this.released = true;
  }
}

let locks: FakeLock[];
let request: ReturnType<typeof vi.fn>;
let visibility: DocumentVisibilityState;
beforeEach(() => {
  locks = [];
  visibility = 'visible';
  request = vi.fn(async () => {
    const lock = new FakeLock();
    locks.push(lock);
    return lock;
  });
  Object.defineProperty(navigator, 'wakeLock', { value: { request }, configurable: true });
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
});
afterEach(() => {
  delete (navigator as { wakeLock?: unknown }).wakeLock;
  vi.restoreAllMocks();
});

const showPage = (state: DocumentVisibilityState) => {
  visibility = state;
  document.dispatchEvent(new Event('visibilitychange'));
};
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('KeepAwakeService', () => {
  it('holds a lock, asks again when the page returns, and lets go on allowSleep', async () => {
    const service = TestBed.inject(KeepAwakeService);

    await service.keepAwake();
    const held = [await service.isKeptAwake()];
    showPage('hidden');
    showPage('visible');
    await settle();
    held.push(request.mock.calls.length === 2);
    await service.allowSleep();
    showPage('visible');
    await settle();

    expect([...held, await service.isKeptAwake(), request.mock.calls.length, locks.at(-1)!.released]).toEqual([true, true, false, 2, true]);
  });

  it('logs a refused request and keeps no lock', async () => {
    const logger = { error: vi.fn() };
    TestBed.configureTestingModule({ providers: [{ provide: LoggerService, useValue: logger }] });
    request.mockRejectedValueOnce(new Error('NotAllowedError'));
    const service = TestBed.inject(KeepAwakeService);

    await service.keepAwake();

    expect(await service.isKeptAwake()).toBe(false);
    expect(logger.error).toHaveBeenCalledExactlyOnceWith('KeepAwakeService', 'Failed to execute wake lock request.', expect.any(Error));
  });

  it('does nothing where the webview has no wake lock', async () => {
    delete (navigator as { wakeLock?: unknown }).wakeLock;
    const service = TestBed.inject(KeepAwakeService);

    await service.keepAwake();

    expect([await service.isSupported(), await service.isKeptAwake()]).toEqual([false, false]);
  });
});
