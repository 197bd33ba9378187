import { HttpClient } from '@angular/common/http';
import { Injectable, effect, inject, signal, untracked } from '@angular/core';
import { firstValueFrom } from 'rxjs';

import { LatestRequest } from '../../core/actions/latest-request';
import { DeviceStore } from '../../core/device/device.store';
import { LoggerService } from '../../core/logging/logger.service';
import { SupportModeAlerts } from './support-mode-alerts';
import { SUPPORT_CLIENT_TOKEN, SUPPORT_SERVER_URL, SUPPORT_SOCKET_FACTORY, type SupportSocket } from './support-mode.tokens';
import { type SupportRequest, activeSupportRequestSchema, isOpen, supportRequestSchema } from './support-request';
import { supportConfigurationProblem, supportSocketAddress } from './support-server-address';

const CONTEXT = 'SupportRequestService';
const NO_DEVICE = 'Cannot manage a support request without a device ID';
const NOT_CONNECTED = 'Could not connect to the support server';
/** Only in texts: the server owns the limits. */
const SESSION_MINUTES = 30;

/**
 * The device's support request and the socket on which the support server announces decisions
 * and endings. All state is in memory: each client start asks the server again.
 */
@Injectable({ providedIn: 'root' })
export class SupportRequestService {
  private readonly http = inject(HttpClient);
  private readonly device = inject(DeviceStore);
  private readonly logger = inject(LoggerService);
  private readonly alerts = inject(SupportModeAlerts);
  private readonly openSocketWith = inject(SUPPORT_SOCKET_FACTORY);
  private readonly base = inject(SUPPORT_SERVER_URL);
  private readonly clientToken = inject(SUPPORT_CLIENT_TOKEN);

  private readonly request = signal<SupportRequest | null>(null);
  private readonly active = signal(false);
  private readonly pending = signal(false);

  private socket: SupportSocket | undefined;
  private socketDeviceId: string | undefined;
  private connecting: Promise<void> | undefined;
  private checkedDeviceId: string | undefined;
  private checking: Promise<void> | undefined;
  private creating: Promise<SupportRequest | null> | undefined;
  /** A server answer older than the last local change describes a state that no longer is. */
  private readonly fetches = new LatestRequest();

  readonly currentSupportRequest = this.request.asReadonly();
  readonly supportModeActive = this.active.asReadonly();
  readonly supportRequestPending = this.pending.asReadonly();
  /** Without a server address and client token the switch stays disabled. */
  readonly configured: boolean;

  constructor() {
    const problem = supportConfigurationProblem(this.base, this.clientToken);
    this.configured = problem === undefined;
    if (problem !== undefined) this.logger.warn(CONTEXT, `Support mode is off: ${problem}`);
    effect(() => {
      const on = this.active();
      untracked(() => this.logger.setRemoteLogging(on));
    });
  }

  /** Asks the server for the device's current request, once per device id and client run. */
  initialize(): Promise<void> {
    const deviceId = this.device.deviceIdCode();
    if (!deviceId || !this.configured) {
      this.apply(null);
      return Promise.resolve();
    }
    if (this.checkedDeviceId === deviceId) return Promise.resolve();
    this.checking ??= this.check(deviceId).finally(() => (this.checking = undefined));
    return this.checking;
  }

  /** The request that is pending or approved, or a new one; fails with the cause and leaves no state. */
  async createSupportRequest(): Promise<SupportRequest | null> {
    const deviceId = this.device.deviceIdCode();
    if (!deviceId) throw new Error(NO_DEVICE);
    if (!this.configured) throw new Error('Support mode is not configured');
    const current = this.request();
    if (isOpen(current)) return current;
    if (this.creating) return this.creating.then(() => this.request());
    this.fetches.supersede();
    this.setPending(true);
    const creating = this.create(deviceId);
    this.creating = creating;
    try {
      return await creating;
    } finally {
      if (this.creating === creating) this.creating = undefined;
    }
  }

  /** Ends a pending or approved request, once one being created exists; the reply is applied as it comes. */
  async deactivateSupportMode(): Promise<void> {
    // A withdrawal tapped while the request is still being created ends it once the server has it.
    if (this.creating) await this.creating.catch(() => undefined);
    this.fetches.supersede();
    const current = this.request();
    const deviceId = this.device.deviceIdCode();
    if (!isOpen(current) || !current || !deviceId) return;
    const url = `${this.base}/api/support-requests/${encodeURIComponent(String(current.id))}/end`;
    this.apply(supportRequestSchema.parse(await this.post(url, { deviceId, reason: 'client' })));
  }

  private async create(deviceId: string): Promise<SupportRequest | null> {
    try {
      await this.connect(deviceId);
      const reply = await this.post(`${this.base}/api/support-requests`, { deviceId });
      this.applyFetched(supportRequestSchema.parse(reply));
      return this.request();
    } catch (error) {
      this.apply(null);
      throw error;
    }
  }

  private async check(deviceId: string): Promise<void> {
    const isCurrent = this.fetches.begin();
    try {
      await this.connect(deviceId);
      const reply = await this.fetchActive(deviceId);
      this.checkedDeviceId = deviceId;
      if (isCurrent()) this.applyFetched(reply);
    } catch (error) {
      // The socket is kept for a request made meanwhile.
      if (isCurrent() && this.request() === null) this.closeSocket();
      throw error;
    }
  }

  private async fetchActive(deviceId: string): Promise<SupportRequest | null> {
    const url = `${this.base}/api/support-requests/active?deviceId=${encodeURIComponent(deviceId)}`;
    return activeSupportRequestSchema.parse(await firstValueFrom(this.http.get<unknown>(url)));
  }

  private post(url: string, body: Record<string, string>): Promise<unknown> {
    return firstValueFrom(this.http.post<unknown>(url, body));
  }

  private connect(deviceId: string): Promise<void> {
    if (this.socket && this.socketDeviceId !== deviceId) this.closeSocket();
    if (this.socket?.connected) return Promise.resolve();
    this.connecting ??= this.openSocket(deviceId).finally(() => (this.connecting = undefined));
    return this.connecting;
  }

  private async openSocket(deviceId: string): Promise<void> {
    const address = supportSocketAddress(this.base);
    const socket = await this.openSocketWith(address.url, {
      path: address.path,
      auth: { deviceId, token: this.clientToken },
    });
    this.closeSocket();
    this.socket = socket;
    this.socketDeviceId = deviceId;
    socket.on('support-request.decided', (payload: unknown) => this.onDecided(payload));
    socket.on('support-request.ended', (payload: unknown) => this.onEnded(payload));
    // socket.io reconnects by itself; what happened meanwhile is asked for again.
    socket.io.on('reconnect', () => void this.refetch(socket, deviceId));
    const connected = await new Promise<boolean>((settle) => {
      const done = (ok: boolean) => {
        socket.off('connect', onConnect);
        socket.off('connect_error', onError);
        settle(ok);
      };
      const onConnect = () => done(true);
      const onError = () => done(false);
      socket.once('connect', onConnect);
      socket.once('connect_error', onError);
    });
    if (connected) return;
    if (this.socket === socket) this.forgetSocket();
    socket.close();
    throw new Error(NOT_CONNECTED);
  }

  private async refetch(socket: SupportSocket, deviceId: string): Promise<void> {
    const isCurrent = this.fetches.begin();
    try {
      const reply = await this.fetchActive(deviceId);
      if (this.socket === socket && isCurrent()) this.applyFetched(reply);
    } catch (error) {
      this.logger.warn(CONTEXT, 'Could not fetch the support request after reconnecting', error);
    }
  }

  private closeSocket(): void {
    const socket = this.socket;
    this.forgetSocket();
    socket?.close();
  }

  private forgetSocket(): void {
    this.socket = undefined;
    this.socketDeviceId = undefined;
  }

  /** A late "pending" reply must not undo a decision that came over the socket first. */
  private applyFetched(request: SupportRequest | null): void {
    const current = this.request();
    const stale = request?.status === 'pending' && current !== null && current.id === request.id && current.status !== 'pending';
    if (!stale) this.apply(request);
  }

  private apply(request: SupportRequest | null): void {
    this.request.set(request);
    this.setPending(request?.status === 'pending');
    const active = request?.status === 'approved';
    this.active.set(active);
    document.body.classList.toggle('support-mode-active', active);
    if (!isOpen(request)) this.closeSocket();
  }

  private setPending(pending: boolean): void {
    this.pending.set(pending);
    document.body.classList.toggle('support-request-pending', pending);
  }

  private onDecided(payload: unknown): void {
    const request = this.readEvent(payload, 'support-request.decided');
    if (!request) return;
    this.apply(request);
    if (request.status === 'approved') {
      void this.alerts.notice('supportMode.decisionApprovedHeader', 'supportMode.decisionApprovedMessage');
    } else if (request.status === 'rejected') {
      void this.alerts.notice('supportMode.decisionRejectedHeader', 'supportMode.decisionRejectedMessage');
    }
  }

  private onEnded(payload: unknown): void {
    const request = this.readEvent(payload, 'support-request.ended');
    if (!request) return;
    this.apply(request);
    const message = endingMessage(request);
    if (message) void this.alerts.notice('supportMode.sessionEndedHeader', message, { minutes: SESSION_MINUTES });
  }

  private readEvent(payload: unknown, event: string): SupportRequest | undefined {
    const read = supportRequestSchema.safeParse(payload);
    if (!read.success) this.logger.warn(CONTEXT, `Ignored an unreadable ${event} event`, read.error);
    return read.data;
  }
}

/** The text key of the alert for an ending, or nothing for an ending the user made. */
export function endingMessage(request: SupportRequest): string | undefined {
  if (request.endReason === 'portal') return 'supportMode.sessionEndedByPortal';
  if (request.endReason !== 'timeout') return undefined;
  return request.decidedAt == null ? 'supportMode.requestExpiredMessage' : 'supportMode.sessionEndedByTimeout';
}
