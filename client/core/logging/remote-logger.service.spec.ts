import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { FakeRemoteLogLibrary, Sent, usableRemoteLogConfiguration as usable } from '../../testing/fake-remote-log-library';
import { AppEnvironment, appEnvironment, environment } from '../platform/app-environment';
import { LogLevel } from './log-level';
import { REMOTE_LOG_LIBRARY } from './remote-log-library';
import { RemoteLoggerService } from './remote-logger.service';

function setUp(overrides: Partial<AppEnvironment> = {}) {
  const library = new FakeRemoteLogLibrary();
  TestBed.configureTestingModule({
    providers: [
      { provide: appEnvironment, useValue: { ...environment, datadog: usable, ...overrides } },
      { provide: REMOTE_LOG_LIBRARY, useValue: library },
    ],
  });
  return { remote: TestBed.inject(RemoteLoggerService), library };
}

const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(1_700_000_000_000);
});
afterEach(() => vi.useRealTimers());

describe('RemoteLoggerService start', () => {
  it.each([
    { production: true, env: 'production' },
    { production: false, env: 'development' },
  ])('initialises the library silenced, env $env', ({ production, env }) => {
    const { library } = setUp({ production });

    expect(library.configuration).toMatchObject({
      clientToken: usable.clientToken,
      site: 'datadoghq.eu',
      service: 'tamorlink-monitoring',
      env,
      version: environment.version,
      forwardErrorsToLogs: true,
      forwardConsoleLogs: [],
      sessionSampleRate: 100,
      sessionPersistence: ['cookie', 'local-storage', 'memory'],
      trackingConsent: 'not-granted',
      silentMultipleInit: true,
    });
    expect(library.calls).toEqual(['init', 'handler silent']);
  });

  it.each([
    { intakeUrl: undefined, proxy: undefined },
    { intakeUrl: 'https://logs.example.test:8445/intake', proxy: 'https://logs.example.test:8445/intake' },
  ])('sends to the configured intake $intakeUrl instead of the site', ({ intakeUrl, proxy }) => {
    const { library } = setUp({ datadog: { ...usable, ...(intakeUrl ? { intakeUrl } : {}) } });
    expect(library.configuration?.proxy).toBe(proxy);
    expect(library.configuration?.site).toBe('datadoghq.eu');
  });

  it.each([
    { case: 'no configuration', datadog: undefined },
    { case: 'empty placeholders', datadog: { ...usable, clientToken: '', site: '' } },
    { case: 'token of the wrong shape', datadog: { ...usable, clientToken: 'pub123' } },
    { case: 'empty site', datadog: { ...usable, site: '' } },
  ])('does nothing at all with $case', ({ datadog }) => {
    const { remote, library } = setUp({ datadog });

    remote.log('m', { phase: 'x' }, LogLevel.Error);
    remote.setDeviceId('device-1');
    remote.setRemoteLogging(true);

    expect(library.calls).toEqual([]);
    expect(remote.debugSessionId()).toBeUndefined();
  });

  it('filters with the upload state: dropped while off, passed while on', () => {
    const { remote, library } = setUp();
    const filter = library.configuration?.beforeSend;
    const event = () => ({ origin: 'source', message: 'm' }) as never;

    const before = filter?.(event(), {} as never);
    remote.setRemoteLogging(true);
    const during = filter?.(event(), {} as never);

    expect([before, during]).toEqual([false, true]);
  });
});

describe('RemoteLoggerService switching', () => {
  it('sends the buffer first, in order, as buffered, once the session is published', () => {
    const { remote, library } = setUp();
    remote.log('first debug', null, LogLevel.Debug);
    vi.setSystemTime(1_700_000_001_000);
    remote.log('a warning', { phase: 'transfer' }, LogLevel.Warning);
    remote.log('some info', null, LogLevel.Info);
    library.calls.length = 0;

    remote.setRemoteLogging(true);

    expect(library.calls).toEqual([
      'context debugSessionId',
      'handler http',
      'consent granted',
      'log first debug',
      'log a warning',
      'log some info',
    ]);
    expect(library.sent.map(({ message, status, context }) => ({ message, status, context }))).toEqual([
      { message: 'first debug', status: 'debug', context: { origin: 'ringbuffer', logTimestamp: 1_700_000_000_000 } },
      {
        message: 'a warning',
        status: 'warn',
        context: { phase: 'transfer', origin: 'ringbuffer', logTimestamp: 1_700_000_001_000 },
      },
      { message: 'some info', status: 'info', context: { origin: 'ringbuffer', logTimestamp: 1_700_000_001_000 } },
    ]);
    expect(library.globalContext['debugSessionId']).toBe(remote.debugSessionId());
    expect(remote.debugSessionId()).toMatch(uuid);
  });

  it('sends new records at once, not as buffered, while on', () => {
    const { remote, library } = setUp();
    remote.setRemoteLogging(true);

    remote.log('now', { durationMs: 3 }, LogLevel.Error);

    expect(library.sent).toEqual([{ message: 'now', status: 'error', context: { durationMs: 3 }, error: undefined }]);
  });

  it('keeps one session when switched on twice, and makes a new one after off and on', () => {
    const { remote, library } = setUp();

    remote.setRemoteLogging(true);
    const first = remote.debugSessionId();
    remote.setRemoteLogging(true);
    const second = remote.debugSessionId();
    remote.setRemoteLogging(false);
    const off = remote.debugSessionId();
    remote.setRemoteLogging(true);
    const third = remote.debugSessionId();

    expect(first).toMatch(uuid);
    expect(second).toBe(first);
    expect(off).toBeUndefined();
    expect(third).toMatch(uuid);
    expect(third).not.toBe(first);
    expect(library.calls.filter((call) => call === 'context debugSessionId')).toHaveLength(2);
  });

  it('silences the library when switched off and buffers again until the next session', () => {
    const { remote, library } = setUp();
    remote.setRemoteLogging(true);
    library.calls.length = 0;

    remote.setRemoteLogging(false);
    remote.setRemoteLogging(false);
    remote.log('while off', null, LogLevel.Warning);

    expect(library.calls).toEqual(['remove debugSessionId', 'handler silent', 'consent not-granted']);
    expect(library.globalContext).not.toHaveProperty('debugSessionId');

    remote.setRemoteLogging(true);

    expect(library.sent.map((sent) => [sent.message, sent.context?.['origin']])).toEqual([['while off', 'ringbuffer']]);
  });

  it('sends a buffered record only once', () => {
    const { remote, library } = setUp();
    remote.log('once', null, LogLevel.Info);

    remote.setRemoteLogging(true);
    remote.setRemoteLogging(false);
    remote.setRemoteLogging(true);

    expect(library.sent.map((sent) => sent.message)).toEqual(['once']);
  });

  it('puts the device identifier into the global context', () => {
    const { remote, library } = setUp();

    remote.setDeviceId('device-1');

    expect(library.globalContext).toEqual({ deviceId: 'device-1' });
  });
});

describe('RemoteLoggerService records', () => {
  function sentFor(message: string, data: unknown, level: LogLevel, error?: unknown): Sent {
    const { remote, library } = setUp();
    remote.setRemoteLogging(true);
    remote.log(message, data, level, error);
    return library.sent[0];
  }

  const failure = () => {
    const error = Object.assign(new Error('disk full at /home/anna/x'), { code: 'ENOSPC' });
    error.stack = 'Error: disk full\n    at write (/home/anna/app/main.js:3:4)';
    return error;
  };

  it.each([
    { case: 'debug with an error as data', data: failure(), level: LogLevel.Debug, error: undefined, fields: {} },
    {
      case: 'warning with an error as data',
      data: failure(),
      level: LogLevel.Warning,
      error: { name: 'Error', message: 'disk full at [path]', stack: 'Error: disk full at [path]\n    at write (main.js:3:4)' },
      fields: { errorCode: 'ENOSPC' },
    },
    {
      case: 'error member of the data, data fields win',
      data: { error: failure(), errorCode: 'OWN_CODE', phase: 'write' },
      level: LogLevel.Error,
      error: { name: 'Error', message: 'disk full at [path]', stack: 'Error: disk full at [path]\n    at write (main.js:3:4)' },
      fields: { errorCode: 'OWN_CODE', phase: 'write' },
    },
    {
      case: 'first element of a list',
      data: ['boom', 'ignored'],
      level: LogLevel.Error,
      error: { name: 'Error', message: 'boom', stack: undefined },
      fields: {},
    },
    {
      case: 'plain record without error at warning level',
      data: { outcome: 'http_error', statusCode: 500 },
      level: LogLevel.Warning,
      error: undefined,
      fields: { outcome: 'http_error', statusCode: 500 },
    },
  ])('$case', ({ data, level, error, fields }) => {
    const sent = sentFor('m', data, level);

    expect(sent.context).toEqual(fields);
    expect(sent.error === undefined ? undefined : { name: sent.error.name, message: sent.error.message, stack: sent.error.stack }).toEqual(error);
  });

  it('takes an explicit error over the one in the data, even at debug level', () => {
    const sent = sentFor('m', { error: 'from data', outcome: 'canceled' }, LogLevel.Debug, new Error('explicit'));

    expect([sent.error?.message, sent.context]).toEqual(['explicit', { outcome: 'canceled' }]);
  });

  it('redacts the message and never passes secrets of the data', () => {
    const sent = sentFor(
      '01/02/2025: SyncHttpService: POST https://h/syncng/login?syncSecret=abc password=hunter2',
      { syncSecret: 'abc', registrationPassword: 'pw', endpoint: 'syncng/login' },
      LogLevel.Info,
    );

    expect(sent.message).toBe('01/02/2025: SyncHttpService: POST [url] password=[redacted]');
    expect(JSON.stringify(sent)).not.toMatch(/abc|hunter2|"pw"/);
  });

  it('never throws when the library fails', () => {
    const { remote, library } = setUp();
    remote.setRemoteLogging(true);
    library.failOnLog = true;

    expect(() => remote.log('m', null, LogLevel.Error)).not.toThrow();
  });
});
