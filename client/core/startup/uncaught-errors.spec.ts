import { ApplicationRef } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';

import { provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { appProviders } from '../app.config';
import { RemoteLoggerService } from '../logging/remote-logger.service';

// The remote-log library forwards uncaught errors by itself; the error handler must not send them again.
describe('an uncaught error outside the framework', () => {
  it.each([
    { kind: 'window error', event: () => new ErrorEvent('error', { error: new Error('timer exploded'), message: 'timer exploded' }) },
    { kind: 'unhandled rejection', event: () => Object.assign(new Event('unhandledrejection'), { reason: new Error('promise exploded') }) },
  ])('reaches the remote log only through the library ($kind)', ({ kind, event }) => {
    const remote = { log: vi.fn(), setDeviceId: vi.fn(), setRemoteLogging: vi.fn() };
    TestBed.configureTestingModule({
      providers: [...appProviders, provideFakeKeyValueStore(), provideTextsAsKeys(), { provide: RemoteLoggerService, useValue: remote }],
    });
    TestBed.inject(ApplicationRef);
    const console = vi.spyOn(globalThis.console, 'error').mockImplementation(() => undefined);
    // Stands in for the library's own forwarding, which listens on the window as well.
    const forwarded = vi.fn();
    const type = kind === 'window error' ? 'error' : 'unhandledrejection';
    window.addEventListener(type, forwarded);
    // Records of the start itself (such as a setting that is missing) are not what this is about.
    remote.log.mockClear();

    window.dispatchEvent(event());

    window.removeEventListener(type, forwarded);
    console.mockRestore();
    expect([forwarded.mock.calls.length, remote.log.mock.calls.length]).toEqual([1, 0]);
  });
});
