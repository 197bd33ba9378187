import { HttpErrorResponse } from '@angular/common/http';
import { describe, expect, it } from 'vitest';

import { errorOfLogData, normalizeLogError } from './log-error';
import { LOG_FIELD_NAMES, isValidCode, pickLogFields } from './log-fields';
import { redactText } from './redact';

const pick = (data: unknown) => pickLogFields(data, redactText);

describe('whitelisted fields', () => {
  it.each([
    ['non-whitelisted names are dropped', { method: 'GET', syncSecret: 's3cr3t', password: 'x', url: 'https://h' }, { method: 'GET' }],
    ['texts are redacted', { endpoint: 'https://h/a?syncSecret=1', phase: 'password=abc' }, { endpoint: '[url]', phase: 'password=[redacted]' }],
    ['finite numbers and booleans pass', { durationMs: 12, entryCount: 0, bytesTransferred: 1.5, outcome: true }, { durationMs: 12, entryCount: 0, bytesTransferred: 1.5, outcome: true }],
    ['non-finite numbers are dropped', { durationMs: Number.NaN, expectedBytes: Number.POSITIVE_INFINITY }, {}],
    ['objects, null and lists are dropped', { task: { a: 1 }, phase: null, operation: ['x'] }, {}],
    ['errorCode must be a valid code', { errorCode: 'E'.repeat(49) }, {}],
    ['errorCode of 48 characters passes', { errorCode: `E${'1'.repeat(47)}` }, { errorCode: `E${'1'.repeat(47)}` }],
    ['errorCode must start with a letter', { errorCode: '1abc' }, {}],
    ['fileUids keeps the first 20 texts', { fileUids: Array.from({ length: 25 }, (_, i) => `f${i}`) }, { fileUids: Array.from({ length: 20 }, (_, i) => `f${i}`) }],
    ['fileUids drops non-texts among the first 20', { fileUids: ['a', 1, null, 'b'] }, { fileUids: ['a', 'b'] }],
    ['fileUids that is not a list is dropped', { fileUids: 'a,b' }, {}],
    ['no object, no fields', 'method', {}],
    ['inherited members are ignored', Object.create({ method: 'GET' }), {}],
  ])('%s', (_case, data, expected) => {
    expect(pick(data)).toEqual(expected);
  });

  it('takes fields in whitelist order', () => {
    const value = (name: string) => (name === 'fileUids' ? ['f'] : name === 'errorCode' ? 'E' : 1);
    const data = Object.fromEntries([...LOG_FIELD_NAMES].reverse().map((name) => [name, value(name)]));

    expect(Object.keys(pick(data))).toEqual([...LOG_FIELD_NAMES]);
  });

  it('ignores accessors, including throwing ones', () => {
    const data = {
      method: 'GET',
      get endpoint() {
        return 'x';
      },
      get phase(): string {
        throw new Error('boom');
      },
    };

    expect(pick(data)).toEqual({ method: 'GET' });
  });

  it.each([
    ['a', true],
    ['OS-PLUG-FLTR-0010', true],
    ['a_b-9', true],
    ['', false],
    ['_a', false],
    ['a b', false],
    [42, false],
  ])('valid code %j: %s', (value, expected) => {
    expect(isValidCode(value)).toBe(expected);
  });
});

describe('error of a warning or error call', () => {
  const error = new Error('x');
  const record = { method: 'GET' };
  it.each([
    ['first element of a list', [error, 'b'], error],
    ['error member of a record', { method: 'GET', error }, error],
    ['the record itself without error member', record, record],
    ['the record itself when error is null', { error: null }, { error: null }],
    ['an error object itself', error, error],
    ['any other value itself', 'text', 'text'],
  ])('%s', (_case, data, expected) => {
    expect(errorOfLogData(data)).toEqual(expected);
  });
});

describe('normalizeLogError', () => {
  const withCode = Object.assign(new TypeError('failed for anna@example.com'), { code: 'E_FAIL' });
  withCode.stack = 'TypeError: failed\n    at f (/home/anna/app/main.js:1:2)';
  const withoutStack = new Error('plain');
  withoutStack.stack = 'Error: plain';

  it.each([
    ['non-empty text', 'token=abc', { fields: {}, part: { name: 'Error', message: 'token=[redacted]' } }],
    ['empty text', '', { fields: {} }],
    [
      'error object with code and stack',
      withCode,
      {
        fields: { errorCode: 'E_FAIL' },
        part: { name: 'TypeError', message: 'failed for [email]', stack: '    at f (main.js:1:2)' },
      },
    ],
    ['error object without frames', withoutStack, { fields: {}, part: { name: 'Error', message: 'plain' } }],
    [
      'HTTP error response with a code in its body',
      new HttpErrorResponse({ status: 403, error: { code: 'DEVICE_LOCKED' }, url: 'https://h/a?syncSecret=1' }),
      {
        fields: { statusCode: 403, errorCode: 'DEVICE_LOCKED' },
        part: { name: 'HttpErrorResponse', message: 'HTTP request failed (status 403).' },
      },
    ],
    [
      'HTTP error response with an invalid code',
      new HttpErrorResponse({ status: 0, error: { code: 'no such code!' } }),
      { fields: { statusCode: 0 }, part: { name: 'HttpErrorResponse', message: 'HTTP request failed (status 0).' } },
    ],
    [
      'host failure with code, status and message',
      { code: 'OS-PLUG-FLTR-0008', httpStatus: 502, message: 'fetch /home/anna/x' },
      { fields: { errorCode: 'OS-PLUG-FLTR-0008', statusCode: 502 }, part: { name: 'PluginError', message: 'fetch [path]' } },
    ],
    ['host failure with code only', { code: 'E1' }, { fields: { errorCode: 'E1' }, part: { name: 'PluginError', message: 'Native operation failed.' } }],
    ['object without code or message', { httpStatus: 500, reason: 'x' }, { fields: { statusCode: 500 } }],
    ['non-finite status is dropped', { httpStatus: Number.NaN, message: 'm' }, { fields: {}, part: { name: 'PluginError', message: 'm' } }],
    ['null', null, { fields: {} }],
    ['a number', 7, { fields: {} }],
  ])('%s', (_case, error, expected) => {
    expect(normalizeLogError(error)).toEqual(expected);
  });

  it('treats a throwing code member as absent', () => {
    const error = Object.defineProperty(new Error('m'), 'code', {
      get() {
        throw new Error('boom');
      },
    });
    error.stack = '';

    expect(normalizeLogError(error)).toEqual({ fields: {}, part: { name: 'Error', message: 'm' } });
  });
});
