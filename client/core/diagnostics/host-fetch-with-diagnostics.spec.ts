import { TestBed } from '@angular/core/testing';
import { beforeEach, describe, expect, it } from 'vitest';

import { RecordingLogger } from '../../testing/recording-logger';
import { LogLevel } from '../logging/log-level';
import { LoggerService } from '../logging/logger.service';
import { RemoteLoggerService } from '../logging/remote-logger.service';
import { type FetchFunction, type FetchedResponse, hostFetchWithDiagnostics } from './host-fetch-with-diagnostics';

const URL = 'https://sync.tamor-sync.test/capsules/syncmanager/backend/syncng/getTickerMessages?syncSecret=abc';

function answering(status: number, statusText: string, body: string): FetchFunction {
  return async () =>
    ({ ok: status >= 200 && status < 300, status, statusText, text: async () => body }) satisfies FetchedResponse;
}

describe('hostFetchWithDiagnostics', () => {
  let logger: RecordingLogger;
  beforeEach(() => (logger = new RecordingLogger()));

  it('returns the parsed reply and defaults the method to GET', async () => {
    const calls: unknown[] = [];
    const fetch: FetchFunction = async (...args) => {
      calls.push(args);
      return answering(200, 'OK', '{"success":true,"result":[1]}')(...args);
    };

    await expect(hostFetchWithDiagnostics(logger, 'FileTransferService', fetch, URL, { headers: [] })).resolves.toEqual({
      success: true,
      result: [1],
    });
    expect(calls).toEqual([[URL, { headers: [] }]]);
    expect(logger.http).toEqual([
      {
        context: 'FileTransferService',
        fields: expect.objectContaining({ method: 'GET', endpoint: 'syncng/getTickerMessages', transport: 'desktop', outcome: 'success' }),
      },
    ]);
  });

  it.each([
    { name: 'without a logger', logger: null },
    {
      name: 'with a logger that throws',
      logger: {
        logHttp: () => {
          throw new Error('logger down');
        },
      },
    },
  ])('gives the same result and failure $name', async ({ logger: broken }) => {
    await expect(hostFetchWithDiagnostics(broken, 'X', answering(200, 'OK', '"ok"'), URL, {})).resolves.toBe('ok');
    await expect(hostFetchWithDiagnostics(broken, 'X', answering(404, 'Not Found', ''), URL, {})).rejects.toThrow(
      'HTTP 404 Not Found',
    );
  });

  it('rethrows the failure of the fetch itself unchanged', async () => {
    const failure = { message: 'plugin failure', code: 'OS-PLUG-FLTR-0004' };
    const fetch: FetchFunction = async () => Promise.reject(failure);

    await expect(hostFetchWithDiagnostics(logger, 'X', fetch, URL, {})).rejects.toBe(failure);
    expect(logger.http[0]).toEqual({ context: 'X', fields: expect.objectContaining({ outcome: 'error', errorCode: 'OS-PLUG-FLTR-0004' }), error: failure });
  });
});

describe('the level of the record', () => {
  const levels: LogLevel[] = [];
  beforeEach(() => {
    levels.length = 0;
    TestBed.configureTestingModule({
      providers: [{ provide: RemoteLoggerService, useValue: { log: (_m: string, _d: unknown, level: LogLevel) => levels.push(level) } }],
    });
  });

  it.each([
    { status: 200, text: 'OK', body: '{"success":true}', level: LogLevel.Debug },
    { status: 200, text: 'OK', body: '{"success":false}', level: LogLevel.Warning },
    { status: 404, text: 'Not Found', body: '', level: LogLevel.Warning },
  ])('a $status reply with "$body" is logged at $level, once', async ({ status, text, body, level }) => {
    await hostFetchWithDiagnostics(TestBed.inject(LoggerService), 'X', answering(status, text, body), URL, {}).catch(() => undefined);
    expect(levels).toEqual([level]);
  });
});
