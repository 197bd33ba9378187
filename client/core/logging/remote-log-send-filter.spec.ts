import { describe, expect, it } from 'vitest';

import { createRemoteLogSendFilter } from './remote-log-send-filter';

const on = createRemoteLogSendFilter(() => true);

function filtered(event: Record<string, unknown>): Record<string, unknown> | 'dropped' {
  const copy = structuredClone(event);
  return on(copy) ? copy : 'dropped';
}

describe('remote log send filter', () => {
  it('drops everything while the upload is off', () => {
    const off = createRemoteLogSendFilter(() => false);

    expect(off({ origin: 'logger', message: 'm' })).toBe(false);
  });

  it('drops the event when filtering fails', () => {
    const hostile = new Proxy(
      { origin: 'source' },
      {
        ownKeys: () => {
          throw new Error('boom');
        },
      },
    );

    expect(on(hostile)).toBe(false);
  });

  it.each([
    ['console events are dropped', { origin: 'console', message: 'm' }, 'dropped'],
    [
      'own records keep their fields, message redacted',
      { origin: 'logger', message: 'token=abc', durationMs: 5, usr: { id: 'u' }, account: { id: 'a' } },
      { origin: 'logger', message: 'token=[redacted]', durationMs: 5 },
    ],
    [
      'buffered records are own records too',
      { origin: 'ringbuffer', message: 'm', logTimestamp: 1, phase: 'x' },
      { origin: 'ringbuffer', message: 'm', logTimestamp: 1, phase: 'x' },
    ],
    [
      "library's own events keep only known attributes",
      { origin: 'source', message: 'm', status: 'error', date: 1, deviceId: 'd', debugSessionId: 's', secretThing: 1, usr: {} },
      { origin: 'source', message: 'm', status: 'error', date: 1, deviceId: 'd', debugSessionId: 's' },
    ],
    [
      'view is reduced to the page origin',
      { origin: 'logger', message: 'm', view: { url: 'https://app.example.com/documents?id=1', referrer: 'x' } },
      { origin: 'logger', message: 'm', view: { url: 'https://app.example.com' } },
    ],
    [
      'a page origin of "null" becomes empty',
      { origin: 'logger', message: 'm', view: { url: 'tamorlink://localhost/home' } },
      { origin: 'logger', message: 'm', view: { url: '' } },
    ],
    [
      'an unparsable page URL becomes empty',
      { origin: 'logger', message: 'm', view: { url: 'not a url' } },
      { origin: 'logger', message: 'm', view: { url: '' } },
    ],
    [
      'http keeps method, status and the normalised endpoint',
      {
        origin: 'network',
        message: 'XHR error GET https://h/capsules/syncmanager/backend/clientsync/downloadFile?syncSecret=abc',
        http: { method: 'GET', status_code: 0, url: 'https://h/capsules/syncmanager/backend/clientsync/downloadFile?syncSecret=abc', useragent: 'x' },
        error: { stack: 'at f (a.js:1:1)', message: 'Failed', kind: 'XHR', handling: 'unhandled', causes: [] },
      },
      {
        origin: 'network',
        message: 'XHR error GET [url]',
        http: { method: 'GET', status_code: 0, url: 'clientsync/downloadFile' },
        error: { message: 'Failed', kind: 'XHR', handling: 'unhandled' },
      },
    ],
    [
      'error of other origins keeps a redacted stack',
      {
        origin: 'source',
        message: 'Uncaught x',
        error: { stack: 'Error: x\n    at f (/home/anna/a.js:1:2)', message: 'password=1', kind: 'Error', fingerprint: 'f' },
      },
      { origin: 'source', message: 'Uncaught x', error: { stack: '    at f (a.js:1:2)', message: 'password=[redacted]', kind: 'Error' } },
    ],
    [
      'error without frames loses its stack',
      { origin: 'source', message: 'm', error: { stack: 'just text', message: 'x' } },
      { origin: 'source', message: 'm', error: { message: 'x' } },
    ],
  ])('%s', (_case, event, expected) => {
    expect(filtered(event)).toEqual(expected);
  });
});
