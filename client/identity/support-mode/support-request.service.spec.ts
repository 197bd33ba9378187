import { provideHttpClient } from '@angular/common/http';
import { HttpTestingController, TestRequest, provideHttpClientTesting } from '@angular/common/http/testing';
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { DeviceStore } from '../../core/device/device.store';
import { LoggerService } from '../../core/logging/logger.service';
import { RecordingLogger } from '../../testing/recording-logger';
import { SupportModeAlerts } from './support-mode-alerts';
import { SUPPORT_CLIENT_TOKEN, SUPPORT_SERVER_URL, SUPPORT_SOCKET_FACTORY } from './support-mode.tokens';
import { SupportRequestService } from './support-request.service';
import { supportBaseUrl, supportConfigurationProblem, supportSocketAddress } from './support-server-address';

const BASE = 'https://support.test/portal';
const TOKEN = '0123456789abcdef0123456789ABCDEF';
const DEVICE = 'dev 1/ä';
const ACTIVE = `${BASE}/api/support-requests/active?deviceId=${encodeURIComponent(DEVICE)}`;
const CREATE = `${BASE}/api/support-requests`;

type Handler = (...args: unknown[]) => void;

/** A socket.io socket that connects, fails and emits when the test says so. */
class FakeSocket {
  connected = false;
  closed = false;
  private readonly handlers = new Map<string, Handler[]>();
  private readonly managerHandlers = new Map<string, Handler[]>();
  readonly io = { on: (event: string, handler: Handler) => this.add(this.managerHandlers, event, handler) };

  constructor(
    readonly url: string,
    readonly options: Record<string, unknown>,
  ) {}

  on(event: string, handler: Handler) {
    return this.add(this.handlers, event, handler);
  }
  once(event: string, handler: Handler) {
    return this.add(this.handlers, event, handler);
  }
  off(event: string, handler: Handler) {
    this.handlers.set(event, (this.handlers.get(event) ?? []).filter((h) => h !== handler));
    return this;
  }
  close() {
    this.closed = true;
    this.connected = false;
    return this;
  }

  emit(event: string, ...args: unknown[]): void {
    for (const handler of this.handlers.get(event) ?? []) handler(...args);
  }
  succeed(): void {
    this.connected = true;
    this.emit('connect');
  }
  reconnect(): void {
    for (const handler of this.managerHandlers.get('reconnect') ?? []) handler(1);
  }

  private add(map: Map<string, Handler[]>, event: string, handler: Handler) {
    map.set(event, [...(map.get(event) ?? []), handler]);
    return this as never;
  }
}

class Logger extends RecordingLogger {
  readonly remote: boolean[] = [];
  setRemoteLogging(on: boolean): void {
    this.remote.push(on);
  }
}

let sockets: FakeSocket[];
let logger: Logger;
let notices: string[][];
let deviceId: ReturnType<typeof signal<string | undefined>>;
let backend: HttpTestingController;

function setUp(settings: { base?: string; token?: string } = {}): SupportRequestService {
  TestBed.configureTestingModule({
    providers: [
      provideHttpClient(),
      provideHttpClientTesting(),
      { provide: LoggerService, useValue: logger },
      { provide: DeviceStore, useValue: { deviceIdCode: deviceId } },
      {
        provide: SupportModeAlerts,
        useValue: { notice: async (...args: string[]) => void notices.push(args.slice(0, 2)), confirm: vi.fn() },
      },
      { provide: SUPPORT_SERVER_URL, useValue: settings.base ?? BASE },
      { provide: SUPPORT_CLIENT_TOKEN, useValue: settings.token ?? TOKEN },
      {
        provide: SUPPORT_SOCKET_FACTORY,
        useValue: (url: string, options: Record<string, unknown>) => {
          const socket = new FakeSocket(url, options);
          sockets.push(socket);
          return socket;
        },
      },
    ],
  });
  backend = TestBed.inject(HttpTestingController);
  return TestBed.inject(SupportRequestService);
}

const request = (status: string, more: Record<string, unknown> = {}) => ({ id: 'r-1', status, decidedAt: null, ...more });
const bodyClasses = () => ['support-mode-active', 'support-request-pending'].filter((c) => document.body.classList.contains(c));
const settle = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

/** The request to `url`, once it has been made. */
async function made(url: string): Promise<TestRequest> {
  let found: TestRequest[] = [];
  await vi.waitFor(() => {
    found = [...found, ...backend.match(url)];
    expect(found).toHaveLength(1);
  });
  return found[0];
}

/** Answers the request to `url` once it has been made. */
async function answer(url: string, body: unknown, init: { status?: number; statusText?: string } = {}) {
  const sent = await made(url);
  sent.flush(body as never, init);
  await settle();
  return sent.request;
}

/** Waits until the newest socket exists, then lets it connect. */
async function connectSocket(): Promise<FakeSocket> {
  await vi.waitFor(() => expect(sockets.at(-1)).toBeDefined());
  const socket = sockets.at(-1)!;
  socket.succeed();
  await settle();
  return socket;
}

beforeEach(() => {
  sockets = [];
  logger = new Logger();
  notices = [];
  deviceId = signal<string | undefined>(DEVICE);
});
afterEach(() => document.body.classList.remove('support-mode-active', 'support-request-pending'));

describe('the support server address', () => {
  it.each([
    { base: 'https://support.test', url: 'https://support.test/support-requests/client', path: '/api/socket.io/client' },
    { base: 'https://support.test:8444/support', url: 'https://support.test:8444/support-requests/client', path: '/support/api/socket.io/client' },
    { base: 'https://support.test/a/b/', url: 'https://support.test/support-requests/client', path: '/a/b/api/socket.io/client' },
  ])('$base: namespace on the origin, transport path under the base path', ({ base, url, path }) => {
    expect(supportSocketAddress(base)).toEqual({ url, path });
  });

  it.each([
    ['https://support.test/', 'https://support.test'],
    ['https://support.test/x//', 'https://support.test/x'],
    ['http://support.test', undefined],
    ['', undefined],
    ['support.test', undefined],
    ['https://support.test/?a=1', undefined],
  ])('base %j is %j', (given, base) => expect(supportBaseUrl(given)).toBe(base));

  it.each([
    ['https://support.test', TOKEN, undefined],
    ['', TOKEN, 'no https address of the support server is configured'],
    ['https://support.test', '', 'no client token of 32 hexadecimal digits is configured'],
    ['https://support.test', `${TOKEN}0`, 'no client token of 32 hexadecimal digits is configured'],
    ['https://support.test', 'g'.repeat(32), 'no client token of 32 hexadecimal digits is configured'],
  ])('%j with token %j: %j', (url, token, problem) => expect(supportConfigurationProblem(url, token)).toBe(problem));
});

describe('SupportRequestService', () => {
  describe('initialize', () => {
    it('opens the channel with device id and token, asks for the active request and follows an approved one', async () => {
      const service = setUp();
      const done = service.initialize();
      const socket = await connectSocket();
      const sent = await answer(ACTIVE, request('approved', { decidedAt: '2026-12-16T08:00:00Z' }));
      await done;
      TestBed.tick();

      expect(socket.url).toBe('https://support.test/support-requests/client');
      expect(socket.options).toMatchObject({ path: '/portal/api/socket.io/client', auth: { deviceId: DEVICE, token: TOKEN } });
      expect(sent.method).toBe('GET');
      expect([service.supportModeActive(), service.supportRequestPending(), socket.closed]).toEqual([true, false, false]);
      expect(bodyClasses()).toEqual(['support-mode-active']);
      expect(logger.remote.at(-1)).toBe(true);
    });

    it('closes the channel again when the server knows no request, and asks only once per device id', async () => {
      const service = setUp();
      const first = service.initialize();
      const again = service.initialize();
      const socket = await connectSocket();
      await answer(ACTIVE, null);
      await Promise.all([first, again]);
      await service.initialize();

      expect(sockets).toHaveLength(1);
      expect(socket.closed).toBe(true);
      expect(service.currentSupportRequest()).toBeNull();
      backend.verify();
    });

    it('does nothing without a device id', async () => {
      deviceId.set(undefined);
      const service = setUp();
      await service.initialize();
      expect([sockets.length, service.currentSupportRequest()]).toEqual([0, null]);
      backend.verify();
    });

    it('fails when the channel does not connect, discards the socket and tries anew next time', async () => {
      const service = setUp();
      const failed = service.initialize();
      await vi.waitFor(() => expect(sockets).toHaveLength(1));
      sockets[0].emit('connect_error', new Error('xhr poll error'));
      await expect(failed).rejects.toThrow('Could not connect to the support server');
      expect(sockets[0].closed).toBe(true);

      const retried = service.initialize();
      await connectSocket();
      await answer(ACTIVE, request('pending'));
      await retried;
      expect([sockets.length, service.supportRequestPending()]).toEqual([2, true]);
    });

    it.each([
      { case: 'a 500', body: 'oops', init: { status: 500, statusText: 'Internal Server Error' } },
      { case: 'a reply that is no request', body: { id: 'r-1', status: 'maybe' }, init: {} },
    ])('leaves the state at none on $case and closes the socket', async ({ body, init }) => {
      const service = setUp();
      const failed = service.initialize();
      const socket = await connectSocket();
      await answer(ACTIVE, body, init);
      await expect(failed).rejects.toBeDefined();
      expect([service.currentSupportRequest(), socket.closed, bodyClasses()]).toEqual([null, true, []]);
    });

    it('without configuration logs once why, opens nothing and never sends the token', async () => {
      const service = setUp({ token: 'short' });
      await service.initialize();
      await expect(service.createSupportRequest()).rejects.toThrow();

      expect(service.configured).toBe(false);
      expect(logger.texts('warn')).toEqual(['SupportRequestService: Support mode is off: no client token of 32 hexadecimal digits is configured']);
      expect(sockets).toHaveLength(0);
      backend.verify();
    });
  });

  describe('createSupportRequest', () => {
    it('shows pending at once, then follows the reply', async () => {
      const service = setUp();
      const created = service.createSupportRequest();
      expect([service.supportRequestPending(), bodyClasses()]).toEqual([true, ['support-request-pending']]);

      await connectSocket();
      const sent = await answer(CREATE, request('pending'));
      await expect(created).resolves.toMatchObject({ id: 'r-1', status: 'pending' });
      expect(sent.body).toEqual({ deviceId: DEVICE });
      expect(service.supportRequestPending()).toBe(true);
    });

    it.each([
      { order: 'decision over the socket, then the late pending reply', decisionFirst: true },
      { order: 'pending reply, then the decision', decisionFirst: false },
    ])('ends approved with the $order', async ({ decisionFirst }) => {
      const service = setUp();
      const created = service.createSupportRequest();
      const socket = await connectSocket();
      const decide = () => socket.emit('support-request.decided', request('approved', { decidedAt: '2026-12-16T08:00:00Z' }));
      if (decisionFirst) decide();
      await answer(CREATE, request('pending'));
      await created;
      if (!decisionFirst) decide();
      TestBed.tick();

      expect([service.supportModeActive(), service.supportRequestPending(), bodyClasses()]).toEqual([true, false, ['support-mode-active']]);
      expect(notices).toEqual([['supportMode.decisionApprovedHeader', 'supportMode.decisionApprovedMessage']]);
      expect(logger.remote.at(-1)).toBe(true);
    });

    it('takes a pending reply for another request than the one decided', async () => {
      const service = setUp();
      const created = service.createSupportRequest();
      const socket = await connectSocket();
      socket.emit('support-request.decided', request('rejected', { id: 'r-0', decidedAt: '2026-12-16T08:00:00Z' }));
      await answer(CREATE, request('pending', { id: 'r-2' }));
      await created;
      expect(service.currentSupportRequest()).toMatchObject({ id: 'r-2', status: 'pending' });
    });

    it.each([
      { case: 'the server answers 500', connects: true },
      { case: 'the channel refuses the token', connects: false },
    ])('clears pending and closes the channel when $case', async ({ connects }) => {
      const service = setUp();
      const created = service.createSupportRequest();
      if (connects) {
        await connectSocket();
        await answer(CREATE, 'down', { status: 500, statusText: 'Internal Server Error' });
      } else {
        await vi.waitFor(() => expect(sockets).toHaveLength(1));
        sockets[0].emit('connect_error', new Error('unauthorized'));
      }
      await expect(created).rejects.toBeDefined();
      expect([service.supportRequestPending(), bodyClasses(), sockets[0].closed]).toEqual([false, [], true]);
    });

    it('fails without a device id', async () => {
      deviceId.set(undefined);
      await expect(setUp().createSupportRequest()).rejects.toThrow('Cannot manage a support request without a device ID');
    });

    it('returns a request that is already pending without asking again', async () => {
      const service = setUp();
      const first = service.createSupportRequest();
      await connectSocket();
      await answer(CREATE, request('pending'));
      await first;
      await expect(service.createSupportRequest()).resolves.toMatchObject({ status: 'pending' });
      backend.verify();
    });
  });

  describe('the channel events', () => {
    async function approved(service: SupportRequestService): Promise<FakeSocket> {
      const done = service.initialize();
      const socket = await connectSocket();
      await answer(ACTIVE, request('approved', { decidedAt: '2026-12-16T08:00:00Z' }));
      await done;
      return socket;
    }

    it.each([
      { endReason: 'portal', decidedAt: '2026-12-16T08:00:00Z', alert: 'supportMode.sessionEndedByPortal' },
      { endReason: 'timeout', decidedAt: null, alert: 'supportMode.requestExpiredMessage' },
      { endReason: 'timeout', decidedAt: '2026-12-16T08:00:00Z', alert: 'supportMode.sessionEndedByTimeout' },
      { endReason: 'client', decidedAt: '2026-12-16T08:00:00Z', alert: undefined },
    ])('an ending by $endReason (decided $decidedAt) shows $alert and closes the channel', async ({ endReason, decidedAt, alert }) => {
      const service = setUp();
      const socket = await approved(service);
      socket.emit('support-request.ended', request('ended', { endReason, decidedAt }));
      TestBed.tick();

      expect(notices).toEqual(alert ? [['supportMode.sessionEndedHeader', alert]] : []);
      expect([service.supportModeActive(), socket.closed, bodyClasses(), logger.remote.at(-1)]).toEqual([false, true, [], false]);
    });

    it('a rejection shows its alert and closes the channel', async () => {
      const service = setUp();
      const created = service.createSupportRequest();
      const socket = await connectSocket();
      await answer(CREATE, request('pending'));
      await created;
      socket.emit('support-request.decided', request('rejected', { decidedAt: '2026-12-16T08:00:00Z' }));

      expect(notices).toEqual([['supportMode.decisionRejectedHeader', 'supportMode.decisionRejectedMessage']]);
      expect([service.supportRequestPending(), socket.closed]).toEqual([false, true]);
    });

    it('ignores an event it cannot read', async () => {
      const service = setUp();
      const socket = await approved(service);
      socket.emit('support-request.ended', { status: 'gone' });
      expect(service.supportModeActive()).toBe(true);
      expect(logger.texts('warn')).toEqual(['SupportRequestService: Ignored an unreadable support-request.ended event']);
    });

    it('asks for the request again after socket.io has reconnected', async () => {
      const service = setUp();
      const socket = await approved(service);
      socket.reconnect();
      await answer(ACTIVE, null);
      await settle();
      expect([service.supportModeActive(), socket.closed]).toEqual([false, true]);
    });
  });

  describe('deactivateSupportMode', () => {
    it('ends the request as the user with its id encoded and applies the reply', async () => {
      const service = setUp();
      const done = service.initialize();
      await connectSocket();
      await answer(ACTIVE, request('approved', { id: 'r/1', decidedAt: '2026-12-16T08:00:00Z' }));
      await done;

      const ended = service.deactivateSupportMode();
      const sent = await answer(`${BASE}/api/support-requests/r%2F1/end`, request('ended', { id: 'r/1', endReason: 'client' }));
      await ended;
      TestBed.tick();

      expect(sent.body).toEqual({ deviceId: DEVICE, reason: 'client' });
      expect([service.supportModeActive(), notices, logger.remote.at(-1)]).toEqual([false, [], false]);
    });

    it('does nothing without an open request', async () => {
      const service = setUp();
      await service.deactivateSupportMode();
      backend.verify();
    });
  });

  describe('answers that a local change has replaced', () => {
    it.each([
      { check: 'no request', answered: 'after the create', reply: null, init: {}, createFirst: true },
      { check: 'no request', answered: 'while the create runs', reply: null, init: {}, createFirst: false },
      { check: 'a failure', answered: 'after the create', reply: 'oops', init: { status: 500, statusText: 'Internal Server Error' }, createFirst: true },
      { check: 'a failure', answered: 'while the create runs', reply: 'oops', init: { status: 500, statusText: 'Internal Server Error' }, createFirst: false },
    ])('a start-up check answering $check $answered leaves the new request pending and its channel open', async ({ reply, init, createFirst }) => {
      const service = setUp();
      const checked = service.initialize().catch(() => undefined);
      const socket = await connectSocket();
      const check = await made(ACTIVE);
      const created = service.createSupportRequest();
      const answerCheck = async () => {
        check.flush(reply as never, init);
        await settle();
      };
      if (!createFirst) await answerCheck();
      await answer(CREATE, request('pending'));
      await created;
      if (createFirst) await answerCheck();
      await checked;

      expect([service.currentSupportRequest()?.status, service.supportRequestPending(), socket.closed]).toEqual(['pending', true, false]);
      socket.emit('support-request.decided', request('approved', { decidedAt: '2026-12-16T08:00:00Z' }));
      expect(service.supportModeActive()).toBe(true);
    });

    it('a withdrawal tapped while the request is being created ends it once the server has it', async () => {
      const service = setUp();
      const created = service.createSupportRequest();
      await connectSocket();
      const withdrawn = service.deactivateSupportMode();
      await answer(CREATE, request('pending'));
      await created;
      const sent = await answer(`${BASE}/api/support-requests/r-1/end`, request('ended', { endReason: 'client' }));
      await withdrawn;

      expect(sent.body).toEqual({ deviceId: DEVICE, reason: 'client' });
      expect([service.currentSupportRequest()?.status, service.supportRequestPending(), sockets[0].closed]).toEqual(['ended', false, true]);
    });
  });

  it('never logs the client token', async () => {
    const service = setUp();
    const failed = service.createSupportRequest();
    await vi.waitFor(() => expect(sockets).toHaveLength(1));
    sockets[0].emit('connect_error', new Error('refused'));
    await failed.catch(() => undefined);
    expect(JSON.stringify(logger.entries)).not.toContain(TOKEN);
  });
});
