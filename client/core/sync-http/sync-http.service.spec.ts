import { TestBed } from '@angular/core/testing';
import { firstValueFrom, lastValueFrom } from 'rxjs';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { type FakeHttpReply } from '../../testing/fake-http';
import { FakeHost } from '../../testing/fake-host';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import type { FormFields } from './form-encoding';
import { SyncHttpService } from './sync-http.service';
import { syncServerUrl } from './sync-server-url';

let host: FakeHost;
let logger: RecordingLogger;
let service: SyncHttpService;

beforeEach(() => {
  host = FakeHost.install();
  logger = new RecordingLogger();
  TestBed.configureTestingModule({ providers: [provideRecordingLogger(logger)] });
  service = TestBed.inject(SyncHttpService);
  host.http.reply({ body: { success: true, result: 'ok' } });
});
afterEach(() => host.uninstall());

const TICKER = syncServerUrl('sync.tamor-sync.test', 'syncng', 'getTickerMessages');
const FORM = 'application/x-www-form-urlencoded';

const post = (fields: FormFields = { syncSecret: 'secret-1' }, url = TICKER) =>
  firstValueFrom(service.doPostRequest(url, fields));

const headersSent = () => host.http.requests.map((request) => request.headers);

describe('SyncHttpService requests', () => {
  it('POSTs the encoded form to the URL and emits the reply', async () => {
    await expect(post({ syncSecret: 'a b+c/d', version: '1.1.2' })).resolves.toEqual({ success: true, result: 'ok' });

    expect(TICKER).toBe('https://sync.tamor-sync.test/capsules/syncmanager/backend/syncng/getTickerMessages');
    expect(host.http.requests.map(({ method, url, text }) => ({ method, url, text }))).toEqual([
      { method: 'POST', url: TICKER, text: 'syncSecret=a%20b%2Bc/d&version=1.1.2' },
    ]);
  });

  it.each([
    { name: 'no session yet', ids: [], sessionid: undefined },
    { name: 'an empty session id is ignored', ids: [''], sessionid: undefined },
    { name: 'missing values are ignored', ids: [null, undefined], sessionid: undefined },
    { name: 'a session id is sent', ids: ['s-1'], sessionid: 's-1' },
    { name: 'an empty one keeps the last', ids: ['s-1', ''], sessionid: 's-1' },
    { name: 'a later one replaces it', ids: ['s-1', 's-2'], sessionid: 's-2' },
    { name: 'a number keeps the last', ids: ['s-1', 42 as unknown as string], sessionid: 's-1' },
    { name: 'an object is ignored', ids: [{ id: 's-1' } as unknown as string], sessionid: undefined },
    { name: 'control characters keep the last', ids: ['s-1', 's-2\r\nx-admin: 1', 's-3\u0000'], sessionid: 's-1' },
    { name: 'blanks around the id are ignored', ids: [' s-1 '], sessionid: undefined },
  ])('session header: $name', async ({ ids, sessionid }) => {
    for (const id of ids) service.setSessionId(id);
    await post();

    expect(headersSent()).toEqual([[['Content-Type', FORM], ...(sessionid ? [['sessionid', sessionid]] : [])]]);
  });

  it('gives a session id set while a request is on its way to later requests only', async () => {
    host.http.reply({ hang: 'head' });
    const first = service.doPostRequest(TICKER, {}).subscribe({ error: () => undefined });
    while (host.http.requests.length === 0) await new Promise((resolve) => setTimeout(resolve, 0));
    service.setSessionId('s-9');
    host.http.reply({ body: {} });
    await post();
    first.unsubscribe();

    expect(headersSent()).toEqual([[['Content-Type', FORM]], [['Content-Type', FORM], ['sessionid', 's-9']]]);
  });

  it('sends nothing until subscribed, and once per subscription', async () => {
    const request = service.doPostRequest(TICKER, { syncSecret: 'x' });
    expect(host.calls).toEqual([]);

    await lastValueFrom(request);
    await lastValueFrom(request);

    expect(host.http.requests).toHaveLength(2);
  });
});

describe('SyncHttpService replies', () => {
  it.each([
    { reply: { body: { success: false, backendError: 'wrong password', code: 'WRONG_PASSWORD' } }, errorCode: 'WRONG_PASSWORD' },
    { reply: { body: { success: false, code: 'not a code' } }, errorCode: undefined },
  ])('hands a refused reply over unchanged and records it as refused', async ({ reply, errorCode }) => {
    host.http.reply(reply);

    await expect(post()).resolves.toEqual(reply.body);
    expect(logger.http.map((entry) => entry.fields['outcome'])).toEqual(['application_error']);
    expect(logger.http[0]!.fields['errorCode']).toBe(errorCode);
  });

  it.each([
    { reply: { status: 500 }, message: 'HTTP 500 Internal Server Error', statusCode: 500, outcome: 'http_error' },
    { reply: { status: 502, statusText: '' }, message: 'HTTP 502', statusCode: 502, outcome: 'http_error' },
    { reply: { status: 404, body: '<html>' }, message: 'HTTP 404 Not Found', statusCode: 404, outcome: 'http_error' },
    { reply: { status: 304 }, message: 'HTTP 304 Not Modified', statusCode: 304, outcome: 'not_modified' },
  ] satisfies { reply: FakeHttpReply; [key: string]: unknown }[])(
    'fails $reply.status with "$message"',
    async ({ reply, message, statusCode, outcome }) => {
      host.http.reply(reply);

      await expect(post()).rejects.toMatchObject({ name: 'Error', message });
      expect(logger.http.map((entry) => [entry.fields['outcome'], entry.fields['statusCode']])).toEqual([[outcome, statusCode]]);
      expect(host.http.openResources()).toEqual([]);
    },
  );

  const MOVED = 'https://other.tamor-sync.test/capsules/syncmanager/backend/syncng/getTickerMessages';
  const moved = (status: number, location?: string): FakeHttpReply => ({ status, statusText: '', headers: location === undefined ? [] : [['location', location]], body: '' });
  const pathOf = (url: string) => { const { host, pathname } = new URL(url); return `${host}${pathname}`; };

  it.each([
    { name: 'a 307 to another host in scope', replies: [moved(307, MOVED)], reached: [TICKER, MOVED] },
    { name: 'a 308 to a path on the same host', replies: [moved(308, '/capsules/syncmanager/backend/syncng/moved')], reached: [TICKER, syncServerUrl('sync.tamor-sync.test', 'syncng', 'moved')] },
    { name: 'a 307 and then a 308', replies: [moved(307, MOVED), moved(308, TICKER)], reached: [TICKER, MOVED, TICKER] },
  ])('follows $name with the method, body and headers of the request', async ({ replies, reached }) => {
    const answers = [...replies, { body: { success: true, result: 'moved' } }];
    host.http.reply(() => answers.shift()!);
    service.setSessionId('s-1');

    await expect(post({ syncSecret: 'secret-1', signature: 'data:image/png;base64,AAA=' })).resolves.toEqual({ success: true, result: 'moved' });

    expect(host.http.requests.map((request) => [pathOf(request.url), request.method, request.text, request.headers])).toEqual(
      reached.map((url) => [pathOf(url), 'POST', 'syncSecret=secret-1&signature=data:image/png;base64,AAA=', [['Content-Type', FORM], ['sessionid', 's-1']]]),
    );
    expect(host.callsOf('plugin:http|fetch').map((args) => (args['clientConfig'] as { maxRedirections?: number }).maxRedirections)).toEqual(reached.map(() => 0));
    expect(logger.http.map((entry) => [entry.fields['outcome'], entry.fields['statusCode']])).toEqual([['success', 200]]);
    expect(host.http.openResources()).toEqual([]);
  });

  it.each([
    ...[301, 302, 303].map((status) => ({ name: `a ${status}, which would drop the body`, reply: moved(status, MOVED), status, note: 'redirected the request', sent: 1 })),
    { name: 'a 307 without an address', reply: moved(307), status: 307, note: 'redirected the request', sent: 1 },
    { name: 'a 308 to an address that is none', reply: moved(308, 'https://'), status: 308, note: 'redirected the request', sent: 1 },
    { name: 'a 307 that keeps moving', reply: moved(307, TICKER), status: 307, note: 'moved the request more than 20 times', sent: 21 },
  ])('fails $name without sending the request on, and says so', async ({ reply, status, note, sent }) => {
    host.http.reply(reply);

    const error = await post().then(() => undefined, (reason: unknown) => reason);

    expect(error).toMatchObject({ httpStatus: status, message: expect.stringMatching(new RegExp(`^HTTP ${status}: .*${note}`)) });
    expect(host.http.requests).toHaveLength(sent);
    expect(logger.http.map((entry) => [entry.fields['outcome'], entry.fields['statusCode']])).toEqual([['http_error', status]]);
    expect(host.http.openResources()).toEqual([]);
  });

  it.each([
    { name: 'outside the permitted domains', location: 'https://sync.example.org/capsules/syncmanager/backend/syncng/getTickerMessages' },
    { name: 'without TLS', location: 'http://sync.tamor-sync.test/capsules/syncmanager/backend/syncng/getTickerMessages' },
  ])('fails a move $name with the host scope text, sent nowhere else', async ({ location }) => {
    host.http.reply(moved(308, location));

    await expect(post()).rejects.toBe(`url not allowed on the configured scope: ${location}`);
    expect(host.http.requests.map((request) => request.url)).toEqual([TICKER]);
    expect(host.http.openResources()).toEqual([]);
  });

  it('fails a body that is not JSON with the parser error, recorded as an error with its status', async () => {
    host.http.reply({ body: 'Fatal error: <b>x</b>' });

    await expect(post()).rejects.toBeInstanceOf(SyntaxError);
    expect(logger.http.map((entry) => [entry.fields['outcome'], entry.fields['statusCode']])).toEqual([['error', 200]]);
    expect(logger.http[0]!.error).toBeInstanceOf(SyntaxError);
  });

  it.each([
    { name: 'a host outside the domains', url: 'https://sync.example.org/capsules/syncmanager/backend/syncng/getTickerMessages', reply: {} },
    { name: 'a network failure', url: TICKER, reply: { fail: 'Could not connect to server' } },
  ])("fails with the host's text for $name, recorded without status", async ({ url, reply }) => {
    host.http.reply(reply);
    const text = reply.fail ?? `url not allowed on the configured scope: ${url}`;

    await expect(post({}, url)).rejects.toBe(text);
    expect(logger.http).toEqual([{ context: 'SyncHttpService', fields: expect.objectContaining({ outcome: 'network_error' }), error: text }]);
    expect(logger.http[0]!.fields).not.toHaveProperty('statusCode');
  });

  it('abandons the request when the subscriber leaves, recorded as canceled', async () => {
    host.http.reply({ hang: 'head' });
    const subscription = service.doPostRequest(TICKER, {}).subscribe();
    while (host.http.requests.length === 0) await new Promise((resolve) => setTimeout(resolve, 0));

    subscription.unsubscribe();
    while (logger.http.length === 0) await new Promise((resolve) => setTimeout(resolve, 0));

    expect(host.callsOf('plugin:http|fetch_cancel')).toHaveLength(1);
    expect(logger.http.map((entry) => entry.fields['outcome'])).toEqual(['canceled']);
    expect(host.http.openResources()).toEqual([]);
  });
});

describe('SyncHttpService diagnostics', () => {
  it('writes one record with the endpoint, transport, method, duration and the caller context', async () => {
    await firstValueFrom(
      service.doPostRequest(TICKER, { syncSecret: 'x' }, { context: { syncRunId: 'run-1', task: 'PreSyncTask', method: 'GET' } }),
    );

    expect(logger.http).toEqual([
      {
        context: 'SyncHttpService',
        fields: {
          syncRunId: 'run-1',
          task: 'PreSyncTask',
          outcome: 'success',
          statusCode: 200,
          method: 'POST',
          endpoint: 'syncng/getTickerMessages',
          transport: 'desktop',
          durationMs: expect.any(Number),
        },
      },
    ]);
    expect(Number.isInteger(logger.http[0]!.fields['durationMs'])).toBe(true);
  });

  it("counts a reply as refused when the caller's judgement says so", async () => {
    host.http.reply({ body: { success: true, result: 'nok' } });
    const isApplicationFailure = (reply: unknown) => (reply as { result: string }).result !== 'ok';

    await firstValueFrom(service.doPostRequest(TICKER, {}, { isApplicationFailure }));

    expect(logger.http[0]!.fields['outcome']).toBe('application_error');
  });

  it('never records the secrets of a request, also not those in its URL', async () => {
    const secrets = { syncSecret: 'S3cr3t-sync', password: 'pw-Hunter2', registrationPassword: 'reg-Pass', passwordHash: 'h4sh' };
    const url = `${syncServerUrl('sync.tamor-sync.test', 'clientsync', 'downloadFile')}?syncDeviceIdCode=d1&syncSecret=${secrets.syncSecret}&uuid=u1`;
    for (const reply of [{ body: {} }, { status: 500 }, { fail: 'Connection reset' }] satisfies FakeHttpReply[]) {
      host.http.reply(reply);
      await post(secrets, url).catch(() => undefined);
    }

    const logged = JSON.stringify(logger.http.map((entry) => entry.fields));
    for (const secret of Object.values(secrets)) expect(logged).not.toContain(secret);
    expect(logger.http.map((entry) => entry.fields['endpoint'])).toEqual(Array(3).fill('clientsync/downloadFile'));
  });
});
