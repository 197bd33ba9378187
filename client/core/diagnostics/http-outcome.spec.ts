import { HttpErrorResponse, HttpHeaders } from '@angular/common/http';
import { describe, expect, it } from 'vitest';

import { httpOutcomeFromError, httpOutcomeFromStatus, httpStatusMessage } from './http-outcome';

const refuseOk = (body: unknown) => (body as { result?: string }).result !== 'ok';

describe('httpOutcomeFromStatus', () => {
  it.each([
    { name: 'an accepted reply', status: 200, body: { success: true, result: 'ok' }, fields: { outcome: 'success', statusCode: 200 } },
    { name: 'a 2xx reply that is no envelope', status: 204, body: null, fields: { outcome: 'success', statusCode: 204 } },
    { name: 'not modified', status: 304, body: { success: false }, fields: { outcome: 'not_modified', statusCode: 304 } },
    { name: 'no response', status: 0, body: null, fields: { outcome: 'network_error', statusCode: 0 } },
    {
      name: 'an HTTP error with a code in its body',
      status: 503,
      body: { error: 'MAINTENANCE' },
      fields: { outcome: 'http_error', statusCode: 503, errorCode: 'MAINTENANCE' },
    },
    { name: 'a redirect answer', status: 302, body: 'moved', fields: { outcome: 'http_error', statusCode: 302 } },
    { name: 'an informational status', status: 101, body: null, fields: { outcome: 'http_error', statusCode: 101 } },
    {
      name: 'success false with a valid code',
      status: 200,
      body: { success: false, code: 'DEVICE_UNKNOWN', backendError: 'unknown device' },
      fields: { outcome: 'application_error', statusCode: 200, errorCode: 'DEVICE_UNKNOWN' },
    },
    {
      name: 'success false with a code that is free text',
      status: 200,
      body: { success: false, code: 'user max@example.org unknown' },
      fields: { outcome: 'application_error', statusCode: 200 },
    },
    {
      name: 'success false with a code of 49 characters',
      status: 200,
      body: { success: false, code: 'A'.repeat(49) },
      fields: { outcome: 'application_error', statusCode: 200 },
    },
    { name: 'a success that is only falsy', status: 200, body: { success: 0 }, fields: { outcome: 'success', statusCode: 200 } },
  ])('$name', ({ status, body, fields }) => {
    expect(httpOutcomeFromStatus(status, body)).toEqual(fields);
  });

  it.each([
    { body: { success: true, result: 'nok' }, outcome: 'application_error' },
    { body: { success: true, result: 'ok' }, outcome: 'success' },
  ])("the caller's judgement marks $body as $outcome", ({ body, outcome }) => {
    expect(httpOutcomeFromStatus(200, body, refuseOk).outcome).toBe(outcome);
  });

  it('takes a judgement that throws as no refusal', () => {
    const throwing = () => {
      throw new Error('broken check');
    };
    expect(httpOutcomeFromStatus(200, {}, throwing)).toEqual({ outcome: 'success', statusCode: 200 });
  });
});

function httpError(status: number, error: unknown = null): HttpErrorResponse {
  return new HttpErrorResponse({ status, error, headers: new HttpHeaders(), url: 'https://sync.tamor-sync.test/x' });
}

const withCode = (code: string, extra: object = {}) => Object.assign(new Error('native failure'), { code }, extra);

describe('httpOutcomeFromError', () => {
  it.each([
    { name: 'an abort error', error: new DOMException('aborted', 'AbortError'), status: undefined, fields: { outcome: 'canceled' } },
    {
      name: 'an aborted request of the webview client',
      error: httpError(0, new ProgressEvent('abort')),
      status: undefined,
      fields: { outcome: 'canceled', statusCode: 0 },
    },
    { name: 'an abort after a status', error: new DOMException('aborted', 'AbortError'), status: 200, fields: { outcome: 'canceled', statusCode: 200 } },
    {
      name: 'a failed request of the webview client',
      error: httpError(0, new ProgressEvent('error')),
      status: undefined,
      fields: { outcome: 'network_error', statusCode: 0 },
    },
    { name: 'an HTTP error of the webview client', error: httpError(404), status: 500, fields: { outcome: 'http_error', statusCode: 404 } },
    { name: 'a host failure text', error: 'Could not resolve host: sync.tamor-sync.test', status: undefined, fields: { outcome: 'network_error' } },
    { name: 'a failure after a 500', error: new Error('HTTP 500 Internal Server Error'), status: 500, fields: { outcome: 'http_error', statusCode: 500 } },
    { name: 'an unreadable 2xx body', error: new SyntaxError('Unexpected token <'), status: 200, fields: { outcome: 'error', statusCode: 200 } },
    { name: '304 given', error: new Error('x'), status: 304, fields: { outcome: 'not_modified', statusCode: 304 } },
    { name: 'the status of the error itself', error: Object.assign(new Error('x'), { httpStatus: 401 }), status: undefined, fields: { outcome: 'http_error', statusCode: 401 } },
    { name: 'a given status wins over the error member', error: Object.assign(new Error('x'), { httpStatus: 401 }), status: 200, fields: { outcome: 'error', statusCode: 200 } },
    { name: 'a status member that is no number', error: { httpStatus: '500' }, status: undefined, fields: { outcome: 'network_error' } },
    {
      name: 'native: not modified',
      error: withCode('OS-PLUG-FLTR-0009'),
      status: undefined,
      fields: { outcome: 'not_modified', errorCode: 'OS-PLUG-FLTR-0009' },
    },
    {
      name: 'native: HTTP error without status',
      error: withCode('OS-PLUG-FLTR-0010'),
      status: undefined,
      fields: { outcome: 'http_error', errorCode: 'OS-PLUG-FLTR-0010' },
    },
    {
      name: 'native: connection error',
      error: withCode('OS-PLUG-FLTR-0008', { httpStatus: 0 }),
      status: undefined,
      fields: { outcome: 'network_error', statusCode: 0, errorCode: 'OS-PLUG-FLTR-0008' },
    },
    {
      name: 'native: another code without status',
      error: withCode('OS-PLUG-FLTR-0004'),
      status: undefined,
      fields: { outcome: 'error', errorCode: 'OS-PLUG-FLTR-0004' },
    },
    {
      name: 'native: another code with an HTTP status',
      error: withCode('OS-PLUG-FLTR-0004', { httpStatus: 403 }),
      status: undefined,
      fields: { outcome: 'http_error', statusCode: 403, errorCode: 'OS-PLUG-FLTR-0004' },
    },
    { name: 'a code of another kind is no native code', error: withCode('ECONNRESET'), status: undefined, fields: { outcome: 'network_error' } },
    { name: 'nothing at all', error: undefined, status: undefined, fields: { outcome: 'network_error' } },
  ])('$name', ({ error, status, fields }) => {
    expect(httpOutcomeFromError(error, status)).toEqual(fields);
  });

  it('reads nothing through a member that throws', () => {
    const hostile = Object.defineProperty({}, 'code', {
      get() {
        throw new Error('no');
      },
    });
    expect(httpOutcomeFromError(hostile, 502)).toEqual({ outcome: 'http_error', statusCode: 502 });
  });
});

describe('httpStatusMessage', () => {
  it.each([
    { status: 500, text: 'Internal Server Error', message: 'HTTP 500 Internal Server Error' },
    { status: 502, text: '', message: 'HTTP 502' },
    { status: 404, text: 'Not Found  ', message: 'HTTP 404 Not Found' },
  ])('$status "$text" gives $message', ({ status, text, message }) => {
    expect(httpStatusMessage(status, text)).toBe(message);
  });
});
