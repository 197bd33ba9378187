import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { IdentityStore } from '../../identity/identity.store';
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
let options: ReturnType<typeof signal<{ preventDisplayStandby: boolean }>>;
beforeEach(() => {
  options = signal({ preventDisplayStandby: false });
  TestBed.configureTestingModule({ providers: [{ provide: IdentityStore, useValue: { options } }] });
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

  it.each([
    ['a full-screen change', () => document.dispatchEvent(new Event('fullscreenchange'))],
    ['a full-screen change and a return of the page at once', () => {
      document.dispatchEvent(new Event('fullscreenchange'));
      showPage('visible');
    }],
  ])('after %s it holds one lock, and turning the option off lets go of every lock', async (_, renew) => {
    TestBed.inject(KeepAwakeService);
    const prevent = async (on: boolean) => {
      options.set({ preventDisplayStandby: on });
      TestBed.tick();
      await settle();
      await settle();
    };

    await prevent(true);
    renew();
    await settle();
    const heldAtOnce = locks.filter((lock) => !lock.released).length;
    await prevent(false);

    expect([heldAtOnce, locks.length > 1, locks.every((lock) => lock.released)]).toEqual([1, true, true]);
  });

  it('logs a refused request and keeps no lock', async () => {
    const logger = { error: vi.fn() };
    TestBed.overrideProvider(LoggerService, { useValue: logger });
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

  it('follows the identity option: held while it is true, released when it turns false', async () => {
    const service = TestBed.inject(KeepAwakeService);
    const heldAfter = async (prevent: boolean) => {
      options.set({ preventDisplayStandby: prevent });
      TestBed.tick();
      await settle();
      await settle();
      return service.isKeptAwake();
    };

    const held = [await heldAfter(false), await heldAfter(true), await heldAfter(false)];

    expect(held).toEqual([false, true, false]);
    expect(locks.map((lock) => lock.released)).toEqual([true]);
  });
});
