import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';

import type { FakeHttpReply } from '../../testing/fake-http';
import { type RailwayWorld, okReply, provideRailwayWorld, refusedReply, settle, user } from '../testing/railway-test-bed';
import { RailwayAuthStore } from './railway-auth.store';
import { RailwayHttpService } from './railway-http.service';
import { RIGHTS_FAILURE } from './railway-reply';

const FORM = 'application/x-www-form-urlencoded';
const LOGIN = 'syncrideknowledge/login';
const SYSTEMS = 'railwaysystem/getAvailableRailwaySystems';

let world: RailwayWorld;
afterEach(() => world.host.uninstall());

async function startAuth(options: Parameters<typeof provideRailwayWorld>[0] = {}, login?: FakeHttpReply | (() => FakeHttpReply | Promise<FakeHttpReply>)) {
  world = provideRailwayWorld(options);
  if (login) world.backend.answer(LOGIN, login);
  const auth = TestBed.inject(RailwayAuthStore);
  await settle();
  return auth;
}

/** A reply that waits until the test lets it go. */
function gate(reply: FakeHttpReply) {
  let open = () => {};
  const opened = new Promise<void>((resolve) => (open = resolve));
  return { answer: async () => (await opened, reply), open };
}

describe('RailwayAuthStore login', () => {
  it('logs in with only the content type, and keeps the result as the session id', async () => {
    const auth = await startAuth();

    expect(world.backend.of()).toMatchObject([
      { path: LOGIN, body: 'deviceIdCode=device-1&syncSecret=secret-1', headers: [['Content-Type', FORM]] },
    ]);
    expect([auth.status(), auth.sessionId(), auth.baseUrl()]).toEqual([
      'resolved',
      'rk-session-1',
      'https://sync.tamor-sync.test/capsules/syncmanager/backend/',
    ]);
  });

  it.each([
    { name: 'an empty result', login: okReply(''), status: 'resolved', logins: 1 },
    { name: 'a refusal without result (success is not read)', login: refusedReply('nope'), status: 'resolved', logins: 1 },
    { name: 'a result that is no text', login: okReply(42), status: 'error', logins: 1 },
    { name: 'HTTP 500', login: { status: 500 }, status: 'error', logins: 1 },
    { name: 'a body that is not JSON', login: { body: '<html>' }, status: 'error', logins: 1 },
    { name: 'no sync secret', options: { currentUser: user('') }, status: 'resolved', logins: 0 },
    { name: 'no user', options: { currentUser: null }, status: 'resolved', logins: 0 },
    { name: 'no device identity yet', options: { deviceIdCode: undefined }, status: 'resolved', logins: 0 },
  ] as { name: string; login?: FakeHttpReply; options?: Parameters<typeof provideRailwayWorld>[0]; status: string; logins: number }[])(
    '$name: status $status, no session id',
    async ({ login, options, status, logins }) => {
      const auth = await startAuth(options, login);

      expect([auth.status(), auth.sessionId()]).toEqual([status, null]);
      expect(world.backend.of(LOGIN)).toHaveLength(logins);
    },
  );

  it('logs in again for every replacement of the user record, also with equal values, and for a new device identity', async () => {
    const auth = await startAuth();
    world.currentUser.set(user());
    await settle();
    world.deviceIdCode.set('device-2');
    await settle();

    expect(world.backend.of(LOGIN).map((r) => r.fields['deviceIdCode'])).toEqual(['device-1', 'device-1', 'device-2']);
    expect(auth.sessionId()).toBe('rk-session-3');
  });

  it('drops the reply of a login overtaken by a change of its parameters', async () => {
    const slow = gate(okReply('old-session'));
    const auth = await startAuth({}, slow.answer);
    expect([auth.status(), auth.sessionId()]).toEqual(['loading', null]);

    world.backend.answer(LOGIN, okReply('new-session'));
    world.currentUser.set(user('secret-2'));
    await settle();
    slow.open();
    await settle();

    expect(world.backend.of(LOGIN).map((r) => r.fields['syncSecret'])).toEqual(['secret-1', 'secret-2']);
    expect([auth.status(), auth.sessionId()]).toEqual(['resolved', 'new-session']);
  });

  it('a refresh says "reloading" at once, keeps the id until it ends, and is ignored while a login runs', async () => {
    const auth = await startAuth();
    const slow = gate(okReply('renewed'));
    world.backend.answer(LOGIN, slow.answer);

    auth.refreshSessionId();
    expect([auth.status(), auth.sessionId()]).toEqual(['reloading', 'rk-session-1']);
    auth.refreshSessionId();
    await settle();
    slow.open();
    await settle();

    expect(world.backend.of(LOGIN)).toHaveLength(2);
    expect([auth.status(), auth.sessionId()]).toEqual(['resolved', 'renewed']);
  });
});

describe('RailwayHttpService', () => {
  async function startHttp(login?: FakeHttpReply) {
    const auth = await startAuth({}, login);
    return { auth, http: TestBed.inject(RailwayHttpService) };
  }

  it('posts the form with the session header and resolves with the result', async () => {
    const { http } = await startHttp();
    world.backend.answer(SYSTEMS, okReply([{ id: 1 }]));

    await expect(http.doPostRequest(SYSTEMS, [['groupId', 12], ['data', { stationIds: [1, 2] }]])).resolves.toEqual([{ id: 1 }]);
    expect(world.backend.of(SYSTEMS)).toMatchObject([
      {
        body: 'groupId=12&data=%7B%22stationIds%22:%5B1,2%5D%7D',
        headers: [['Content-Type', FORM], ['sessionid', 'rk-session-1']],
      },
    ]);
  });

  it('sends an empty session header while there is no session', async () => {
    const { http } = await startHttp(okReply(''));
    world.backend.answer(SYSTEMS, okReply([]));

    await http.doPostRequest(SYSTEMS);
    expect(world.backend.of(SYSTEMS)[0]!.sessionid).toBe('');
  });

  it.each([RIGHTS_FAILURE, 'Keine Rechte für diese Linie'])('renews the session once after "%s" and retries with the new id', async (refusal) => {
    const { auth, http } = await startHttp();
    let calls = 0;
    world.backend.answer(SYSTEMS, () => (++calls === 1 ? refusedReply(refusal) : okReply(['fine'])));

    await expect(http.doPostRequest(SYSTEMS)).resolves.toEqual(['fine']);
    expect(world.backend.of().map((r) => [r.path, r.sessionid])).toEqual([
      [LOGIN, undefined],
      [SYSTEMS, 'rk-session-1'],
      [LOGIN, undefined],
      [SYSTEMS, 'rk-session-2'],
    ]);
    expect(auth.sessionId()).toBe('rk-session-2');
  });

  it('a second rights failure is the error, without a third try', async () => {
    const { http } = await startHttp();
    world.backend.answer(SYSTEMS, refusedReply(RIGHTS_FAILURE));

    await expect(http.doPostRequest(SYSTEMS)).rejects.toThrow(RIGHTS_FAILURE);
    expect(world.backend.of(SYSTEMS)).toHaveLength(2);
    expect(world.backend.of(LOGIN)).toHaveLength(2);
  });

  it('two calls refused at once share one new login', async () => {
    const { http } = await startHttp();
    const seen = new Set<string | undefined>();
    world.backend.answer(SYSTEMS, (request) => {
      const first = !seen.has(request.fields['n']);
      seen.add(request.fields['n']);
      return first ? refusedReply(RIGHTS_FAILURE) : okReply(request.fields['n']);
    });

    await expect(Promise.all([http.doPostRequest(SYSTEMS, { n: 'a' }), http.doPostRequest(SYSTEMS, { n: 'b' })])).resolves.toEqual(['a', 'b']);
    expect(world.backend.of(LOGIN)).toHaveLength(2);
    expect(world.backend.of(SYSTEMS).map((r) => r.sessionid)).toEqual(['rk-session-1', 'rk-session-1', 'rk-session-2', 'rk-session-2']);
  });

  it('fails with "Timeout exceeded" when the renewed login ends in an error, and sends nothing more', async () => {
    const { auth, http } = await startHttp();
    world.backend.answer(SYSTEMS, refusedReply(RIGHTS_FAILURE));
    world.backend.answer(LOGIN, { status: 500 });

    await expect(http.doPostRequest(SYSTEMS)).rejects.toThrow('Timeout exceeded');
    expect(world.backend.of(SYSTEMS)).toHaveLength(1);
    expect(auth.status()).toBe('error');
  });

  it.each([
    { name: 'a refusal without backendError', reply: refusedReply(), message: 'The railway-knowledge server refused the request.' },
    { name: 'another refusal', reply: refusedReply('sessionTimeout'), message: 'sessionTimeout' },
    { name: 'HTTP 500', reply: { status: 500 }, message: 'HTTP 500 Internal Server Error' },
    { name: 'a reply that is no envelope', reply: { body: [1, 2] }, message: 'Unexpected reply from the railway-knowledge server.' },
  ] as { name: string; reply: FakeHttpReply; message: string }[])('$name fails at once with "$message"', async ({ reply, message }) => {
    const { http } = await startHttp();
    world.backend.answer(SYSTEMS, reply);

    await expect(http.doPostRequest(SYSTEMS)).rejects.toThrow(message);
    expect(world.backend.of(SYSTEMS)).toHaveLength(1);
    expect(world.backend.of(LOGIN)).toHaveLength(1);
  });

  it('fails at once without a server address', async () => {
    world = provideRailwayWorld({ currentUser: user('secret-1', { syncDevice: { serverUrl: '' } }) });
    const http = TestBed.inject(RailwayHttpService);
    await settle();

    await expect(http.doPostRequest(SYSTEMS)).rejects.toThrow('No railway-knowledge server address.');
    expect(world.host.http.requests).toEqual([]);
  });

  it('writes one diagnostics record per call, none with the session id', async () => {
    const { http } = await startHttp();
    world.backend.answer(SYSTEMS, okReply([]));
    await http.doPostRequest(SYSTEMS);

    expect(world.logger.http.map((entry) => entry.context)).toEqual(['RailwayHttpClientService', 'RailwayHttpService']);
    expect(JSON.stringify([world.logger.http, world.logger.entries])).not.toContain('rk-session');
  });
});
