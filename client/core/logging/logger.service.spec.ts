import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { FakeRemoteLogLibrary, usableRemoteLogConfiguration } from '../../testing/fake-remote-log-library';
import { appEnvironment, environment } from '../platform/app-environment';
import { LogLevel } from './log-level';
import { LoggerService } from './logger.service';
import { REMOTE_LOG_LIBRARY } from './remote-log-library';
import { RemoteLoggerService } from './remote-logger.service';

function setUp() {
  const calls: unknown[][] = [];
  const remote = {
    log: vi.fn((...args: unknown[]) => calls.push(['log', ...args])),
    setRemoteLogging: vi.fn((on: boolean) => calls.push(['setRemoteLogging', on])),
    setDeviceId: vi.fn((id: string) => calls.push(['setDeviceId', id])),
  };
  TestBed.configureTestingModule({ providers: [{ provide: RemoteLoggerService, useValue: remote }] });
  return { logger: TestBed.inject(LoggerService), calls };
}

const now = new Date(2025, 0, 2, 13, 4, 5);
const stamp = now.toLocaleString();

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(now);
});
afterEach(() => vi.useRealTimers());

describe('LoggerService', () => {
  it.each([
    { method: 'debug', level: LogLevel.Debug },
    { method: 'info', level: LogLevel.Info },
    { method: 'warn', level: LogLevel.Warning },
    { method: 'error', level: LogLevel.Error },
  ] as const)('$method writes "<date and time>: <context>: <text>" at $level', ({ method, level }) => {
    const { logger, calls } = setUp();
    const data = { phase: 'x' };

    logger[method]('UserStore', 'Could not load', data);

    expect(calls).toEqual([['log', `${stamp}: UserStore: Could not load`, data, level]]);
  });

  it('log defaults to no data at debug level', () => {
    const { logger, calls } = setUp();

    logger.log('DeviceStore', 'ready');

    expect(calls).toEqual([['log', `${stamp}: DeviceStore: ready`, null, LogLevel.Debug]]);
  });

  it.each([
    { outcome: 'success', level: LogLevel.Debug },
    { outcome: 'not_modified', level: LogLevel.Debug },
    { outcome: 'canceled', level: LogLevel.Debug },
    { outcome: 'network_error', level: LogLevel.Warning },
    { outcome: 'http_error', level: LogLevel.Warning },
    { outcome: 'application_error', level: LogLevel.Warning },
    { outcome: 'error', level: LogLevel.Warning },
    { outcome: undefined, level: LogLevel.Warning },
  ])('logHttp with outcome $outcome writes at $level', ({ outcome, level }) => {
    const { logger, calls } = setUp();
    const fields = { outcome, endpoint: 'syncng/getTickerMessages' };

    logger.logHttp('SyncHttpService', fields);

    expect(calls).toEqual([['log', `${stamp}: SyncHttpService: HTTP request completed`, fields, level, undefined]]);
  });

  it('logHttp passes its error explicitly', () => {
    const { logger, calls } = setUp();
    const error = new Error('offline');

    logger.logHttp('SyncHttpService', { outcome: 'canceled' }, error);

    expect(calls[0][4]).toBe(error);
  });

  it('logs the switch before switching the upload', () => {
    const { logger, calls } = setUp();

    logger.setRemoteLogging(true);

    expect(calls).toEqual([
      ['log', `${stamp}: LoggerService: setRemoteLogging`, null, LogLevel.Debug],
      ['setRemoteLogging', true],
    ]);
  });

  it('hands the device identifier to the remote logger', () => {
    const { logger, calls } = setUp();

    logger.setRemoteDeviceId('device-1');

    expect(calls).toEqual([['setDeviceId', 'device-1']]);
  });
});

describe('LoggerService with the remote logger', () => {
  it('buffers while support mode is off and sends the buffer, the switch included, when it turns on', () => {
    const library = new FakeRemoteLogLibrary();
    TestBed.configureTestingModule({
      providers: [
        { provide: appEnvironment, useValue: { ...environment, datadog: usableRemoteLogConfiguration } },
        { provide: REMOTE_LOG_LIBRARY, useValue: library },
      ],
    });
    const logger = TestBed.inject(LoggerService);

    logger.warn('FilesStore', 'Download failed', { fileUid: 'f1', error: new Error('offline') });
    logger.setRemoteLogging(true);
    logger.info('FilesStore', 'after');

    expect(library.sent.map(({ message, status, context }) => [message, status, context?.['origin']])).toEqual([
      [`${stamp}: FilesStore: Download failed`, 'warn', 'ringbuffer'],
      [`${stamp}: LoggerService: setRemoteLogging`, 'debug', 'ringbuffer'],
      [`${stamp}: FilesStore: after`, 'info', undefined],
    ]);
    expect(library.sent[0].context).toMatchObject({ fileUid: 'f1', logTimestamp: now.getTime() });
    expect(library.sent[0].error?.message).toBe('offline');
  });
});
