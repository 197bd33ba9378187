import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { DeviceStore } from '../../core/device/device.store';
import { FakeHost } from '../../testing/fake-host';
import type { FakeHttpReply } from '../../testing/fake-http';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { DOPProxyHttpService } from './dop-proxy-http.service';
import { type DopResult, dopAuthorizationValue, dopMessageKey, extractDopErrorCode, parseJsonOrText } from './dop-result';
import { decodeOrderList } from './order-list';
import { velbListUrl, velbOrderActionUrl, velbTrainUrl, velbVersionUrl } from './velb-addresses';

const URL = 'https://dop.tamorlink.test/v1/trains/4711/operation-dates/2026-12-16/digital-order-lists/LeadingTrainDriver/current';
const ACCESS = { companyName: 'Nordbahn', default: false, companyCode: 'NB', createdAt: '2026-01-01', userId: 'u-9', signature: 'sig==' };

let host: FakeHost;
let logger: RecordingLogger;
let deviceId: ReturnType<typeof signal<string | undefined>>;
let service: DOPProxyHttpService;

beforeEach(() => {
  host = FakeHost.install();
  logger = new RecordingLogger();
  deviceId = signal<string | undefined>(undefined);
  TestBed.configureTestingModule({ providers: [provideRecordingLogger(logger), { provide: DeviceStore, useValue: { deviceIdCode: deviceId } }] });
  service = TestBed.inject(DOPProxyHttpService);
  host.http.reply({ status: 200, body: '' });
});
afterEach(() => host.uninstall());

const headers = (i: number) => Object.fromEntries(host.http.requests[i].headers);

describe('DOPProxyHttpService headers', () => {
  it('holds the device id once known and never replaces it; the credential as last set', async () => {
    await service.doGetRequest(URL);
    deviceId.set('dev-1');
    service.setAuthentication(ACCESS);
    await service.doGetRequest(URL, 'v7');
    deviceId.set('dev-2');
    service.setAuthentication(null);
    await service.doPostRequest(URL, { force: true });
    expect(headers(0)).toEqual({ 'Content-Type': 'application/json', 'Sync-Version': '1.1.2.63', 'If-None-Match': '0' });
    expect(headers(1)).toEqual({
      'Content-Type': 'application/json',
      'Sync-Version': '1.1.2.63',
      'Device-Id': 'dev-1',
      Authorization: 'DOP-JSON-HMAC-SHA512 {"companyCode":"NB","createdAt":"2026-01-01","userId":"u-9","signature":"sig=="}',
      'If-None-Match': 'v7',
    });
    expect(headers(2)).toEqual({ 'Content-Type': 'application/json', 'Sync-Version': '1.1.2.63', 'Device-Id': 'dev-1' });
    expect(host.http.requests.map((r) => [r.method, r.text])).toEqual([
      ['GET', ''],
      ['GET', ''],
      ['POST', '{"force":true}'],
    ]);
  });

  it('never writes the credential into a record', async () => {
    service.setAuthentication(ACCESS);
    host.http.reply({ fail: 'connection refused' });
    await service.doPostRequest(URL);
    expect(JSON.stringify([logger.entries, logger.http])).not.toContain('sig==');
    expect(dopAuthorizationValue(ACCESS)).toContain('sig==');
  });
});

describe('DOPProxyHttpService results', () => {
  it.each<[string, FakeHttpReply, DopResult]>([
    ['a list', { status: 200, body: { version: 'v1' } }, { success: true, result: { version: 'v1' } }],
    ['an empty body', { status: 200, body: '  ' }, { success: true, result: undefined }],
    ['a body that is no JSON', { status: 204, body: 'done' }, { success: true, result: 'done' }],
    ['not modified', { status: 304, body: '' }, { success: false, status: 304 }],
    ['an error code', { status: 500, body: '{"code":"RoleAlreadyInUse"}' }, { success: false, status: 500, error: 'RoleAlreadyInUse' }],
    ['an error without JSON', { status: 502, body: '<html>' }, { success: false, status: 502 }],
    ['no reply', { fail: 'connection refused' }, { success: false }],
    ['a body that breaks off', { status: 200, chunks: ['{"a"'], failBody: 'reset' }, { success: false }],
  ])('%s', async (_name, reply, expected) => {
    host.http.reply(reply);
    await expect(service.doGetRequest(URL)).resolves.toEqual(expected);
    expect(logger.http.length).toBe(1);
    expect(logger.http[0].context).toBe('DOPProxyHttpService');
  });

  it('an abort abandons the host request and yields a failure without status', async () => {
    host.http.reply({ hang: 'head' });
    const abort = new AbortController();
    const pending = service.doGetRequest(URL, undefined, abort.signal);
    await new Promise((resolve) => setTimeout(resolve, 0));
    abort.abort();
    await expect(pending).resolves.toEqual({ success: false });
  });
});

describe('platform replies', () => {
  it.each([
    [undefined, undefined],
    ['', undefined],
    ['[1]', [1]],
    ['text', 'text'],
  ])('parseJsonOrText(%j)', (text, expected) => expect(parseJsonOrText(text)).toEqual(expected));

  it.each([
    [{ code: 'NotAllowed' }, 'NotAllowed'],
    ['{"code":"VersionMismatch"}', 'VersionMismatch'],
    [{ code: 5 }, undefined],
    ['nope', undefined],
    [null, undefined],
  ])('extractDopErrorCode(%j)', (body, expected) => expect(extractDopErrorCode(body)).toBe(expected));

  it.each<[DopResult, string]>([
    [{ success: false, status: 500, error: 'NotAllowed' }, 'digitalOrderVelb.messages.actionNotAllowed'],
    [{ success: false, status: 404, error: 'NotFound' }, 'digitalOrderVelb.messages.resourceNotFound'],
    [{ success: false, status: 500, error: 'NotFound' }, 'digitalOrderVelb.messages.referencedResourceNotFound'],
    [{ success: false, status: 503, error: 'NotAllowed' }, 'digitalOrderVelb.messages.connectionError'],
    [{ success: false }, 'digitalOrderVelb.messages.connectionError'],
  ])('message of %j', (result, key) => expect(dopMessageKey(result)).toBe(key));

  const b64 = (text: string) => btoa(String.fromCharCode(...new TextEncoder().encode(text)));
  const entry = (flags: Partial<Record<'isRevoked' | 'isAcknowledgementReset' | 'isAcknowledged' | 'isCompleted', boolean>>, id = 'o1') => ({
    content: { asHtml: b64('<p>Langsamfahrt</p>') },
    id,
    isRevoked: false,
    isAcknowledgementReset: false,
    isAcknowledged: false,
    isCompleted: false,
    ...flags,
  });
  const list = (orders: unknown[]) => ({ trainNumber: '4711', operationDate: '2026-12-16', userRole: 'LeadingTrainDriver', digitalOrders: orders, usedStyling: b64('p{color:red}'), version: 'v1', extra: 1 });

  it('decodes the list, its texts and each order status, first match winning', () => {
    const decoded = decodeOrderList(
      list([entry({}), entry({ isCompleted: true }), entry({ isAcknowledged: true }), entry({ isAcknowledged: true, isCompleted: true }), entry({ isAcknowledgementReset: true, isAcknowledged: true, isCompleted: true, isRevoked: true })]),
    );
    expect(decoded?.usedStyling).toBe('p{color:red}');
    expect(decoded?.digitalOrders.map((o) => o.status)).toEqual(['New', 'New', 'Acknowledged', 'Completed', 'AcknowledgementReset']);
    expect(decoded?.digitalOrders[0]).toEqual({ id: 'o1', contentHtml: '<p>Langsamfahrt</p>', status: 'New', isRevoked: false });
    expect(decoded).not.toHaveProperty('extra');
  });

  it.each([
    ['text', 'done'],
    ['a missing version', { ...list([]), version: undefined }],
    ['an unknown role', { ...list([]), userRole: 'Boss' }],
  ])('refuses %s', (_name, result) => expect(() => decodeOrderList(result)).toThrow(/Invalid digital order list/));

  it('gives nothing for nothing', () => expect(decodeOrderList(undefined)).toBeUndefined());

  it('encodes the platform\'s version and order id as path segments', () => {
    const list = velbListUrl(velbTrainUrl('https://dop.tamorlink.test/', 4711, '2026-12-16'), 'Attendant');
    expect(velbVersionUrl(list, '../../x')).toBe('https://dop.tamorlink.test/v1/trains/4711/operation-dates/2026-12-16/digital-order-lists/Attendant/..%2F..%2Fx');
    expect(velbOrderActionUrl(velbVersionUrl(list, 'v1'), 'a/b?c', 'acknowledge')).toBe(
      'https://dop.tamorlink.test/v1/trains/4711/operation-dates/2026-12-16/digital-order-lists/Attendant/v1/digital-orders/a%2Fb%3Fc/acknowledge',
    );
  });
});
