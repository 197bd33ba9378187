import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';

import { LogLevel } from '../logging/log-level';
import { RemoteLoggerService } from '../logging/remote-logger.service';
import { AppErrorHandler } from './app-error-handler';

describe('AppErrorHandler', () => {
  it('hands the error to the remote log first, then writes it to the console', () => {
    const order: string[] = [];
    const remote = { log: vi.fn(() => order.push('remote')) };
    const console = vi.spyOn(globalThis.console, 'error').mockImplementation(() => order.push('console'));
    TestBed.configureTestingModule({
      providers: [AppErrorHandler, { provide: RemoteLoggerService, useValue: remote }],
    });
    const error = new Error('template exploded');

    TestBed.inject(AppErrorHandler).handleError(error);

    expect(remote.log).toHaveBeenCalledExactlyOnceWith('Angular application error', error, LogLevel.Error);
    expect(console).toHaveBeenCalledWith('ERROR', error);
    expect(order).toEqual(['remote', 'console']);
    console.mockRestore();
  });
});
