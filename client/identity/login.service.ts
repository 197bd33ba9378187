import { Injectable, computed, inject } from '@angular/core';
import { firstValueFrom } from 'rxjs';
import * as z from 'zod/mini';

import { DateService } from '../core/clock/date.service';
import { DeviceStore } from '../core/device/device.store';
import { HttpStatusError } from '../core/diagnostics/host-fetch-with-diagnostics';
import { LoggerService } from '../core/logging/logger.service';
import { appName } from '../core/platform/app-name.token';
import { SyncHttpService } from '../core/sync-http/sync-http.service';
import type { FormFields } from '../core/sync-http/form-encoding';
import { offeredSessionId } from '../core/sync-http/session-login';
import { type SyncEnvelopeReply, backendErrorOf, syncEnvelopeSchema } from '../core/sync-http/sync-reply';
import { loginDataUrl, syncServerUrl } from '../core/sync-http/sync-server-url';
import { challengeHash } from '../core/user/challenge-hash';
import { loginChallengeSchema } from '../core/user/login-challenge';
import type { SyncDevice, User } from '../core/user/user';
import { UserStore } from '../core/user/user.store';
import { UnexpectedShapeError, readChecked, unsetWhenNull } from '../core/validation/read-checked';
import { isPlainHostName, requirePlainHostName } from './server-host';
import { UserDeletions } from './user-cleanup/user-deletions';

const CONTEXT = 'LoginService';

/** Nothing reads the customer profile's name. */
export const CUSTOMER_PROFILE_NAME = 'Customer';

export const SYNC_VERSION = '5.0.0';

const id = z.union([z.string().check(z.minLength(1)), z.number()]);
// Absent and null both mean the server has no such value.
const optionalText = unsetWhenNull(z.string());

// The device id is kept as the server sends it and never sent back: only the credential must be there.
const preRegistrationSchema = z.looseObject({ syncSecret: z.string().check(z.minLength(1)), deviceId: z.optional(z.unknown()) });

// A registration an earlier client stored may hold an address with a port or a scheme: it reaches
// no server, so it counts as none and the registration is offered again.
const usableRegistrationSchema = z.looseObject({ serverUrl: z.string().check(z.refine(isPlainHostName)) });

const loginResultSchema = z.looseObject({
  userId: id,
  customerId: id,
  userName: optionalText,
  userGroup: optionalText,
  userEmail: optionalText,
  userLang: optionalText,
});

/** The user's copy of the registration as the login writes it. */
interface LoginSyncDevice extends SyncDevice {
  readonly userId: string | number;
  readonly isBeta: boolean;
  readonly syncVersion: string;
}

/** The user record as the login writes it. */
interface LoginUser extends User {
  readonly lastLoginAt: string;
  readonly syncDevice: LoginSyncDevice;
}

/**
 * No request reached the server: the address is no host name, lies outside the permitted
 * domains, has no name entry, or refused or dropped the connection or its certificate.
 */
export class ServerNotReachedError extends Error {
  constructor(cause: unknown) {
    // The cause's own text, so the log still says what happened.
    super(cause instanceof Error ? cause.message : String(cause), { cause });
  }
}

/**
 * The server answered, but not in a way the login can read: a status outside 2xx, a body that is
 * no JSON, or a reply of another shape. The credentials are not to blame.
 */
export class UnexpectedServerReplyError extends Error {
  constructor(cause: unknown) {
    super(cause instanceof Error ? cause.message : String(cause), { cause });
  }
}

function plainHost(server: string | null | undefined): string {
  try {
    return requirePlainHostName(server);
  } catch (error) {
    throw new ServerNotReachedError(error);
  }
}

const url = (server: string, controller: string, action: string) => syncServerUrl(plainHost(server), controller, action);

/** Registers the device at a sync server, opens its session and logs users in and out. */
@Injectable({ providedIn: 'root' })
export class LoginService {
  private readonly device = inject(DeviceStore);
  private readonly users = inject(UserStore);
  private readonly http = inject(SyncHttpService);
  private readonly clock = inject(DateService);
  private readonly logger = inject(LoggerService);
  private readonly appName = inject(appName);
  private readonly deletions = inject(UserDeletions);

  private readonly registrationUsable = computed(() => usableRegistrationSchema.safeParse(this.device.preRegisteredSyncDevice()).success);

  /** A registration is stored and can be used; the stored users stay either way. */
  readonly syncDeviceRegistered = computed(() => this.registrationUsable());

  /** The address of a stored registration that cannot be used, to say why it is asked for again. */
  readonly unusableRegistrationServer = computed(() => {
    const registration = this.device.preRegisteredSyncDevice();
    return registration && !this.registrationUsable() ? String(registration.serverUrl ?? '') : undefined;
  });

  constructor() {
    const deviceIdCode = this.device.deviceIdCode();
    const registration = this.device.preRegisteredSyncDevice();
    if (deviceIdCode && registration && this.registrationUsable()) {
      // Later requests merely go without a session when this fails.
      this.getSessionId(deviceIdCode, registration.syncSecret ?? '', registration.serverUrl ?? '').catch(() => undefined);
    }
  }

  /**
   * The host fails a request it could not carry (scope, name, connection, certificate) with its
   * own text; that becomes a `ServerNotReachedError`. Statuses and bodies that are no JSON become
   * an `UnexpectedServerReplyError`, and so does a reply that is no envelope.
   */
  private async post(address: string, fields: FormFields): Promise<SyncEnvelopeReply> {
    return this.read(syncEnvelopeSchema, await this.send(address, fields), 'reply');
  }

  /** The reply as parsed, with the transport's failures told apart as for `post`. */
  private async send(address: string, fields: FormFields): Promise<unknown> {
    try {
      return await firstValueFrom(this.http.doPostRequest<unknown>(address, fields));
    } catch (error) {
      if (typeof error === 'string') throw new ServerNotReachedError(error);
      if (error instanceof SyntaxError || error instanceof HttpStatusError) throw new UnexpectedServerReplyError(error);
      throw error;
    }
  }

  /** A member of an accepted reply, checked before any of it is used. */
  private read<S extends z.core.$ZodType>(schema: S, value: unknown, what: string): z.output<S> {
    return this.unexpectedOnMisfit(() => readChecked(schema, value, 'The server answered unexpectedly.', (text) => this.logger.warn(CONTEXT, text), what));
  }

  private unexpectedOnMisfit<T>(read: () => T): T {
    try {
      return read();
    } catch (error) {
      throw error instanceof UnexpectedShapeError ? new UnexpectedServerReplyError(error) : error;
    }
  }

  removeLeadingAndTrailingWhiteSpaces(text: string): string {
    return text.trim();
  }

  async getSessionId(deviceIdCode: string, syncSecret: string, serverHost: string): Promise<void> {
    const reply = await this.send(url(serverHost, 'ionicsync', 'login'), { deviceIdCode, syncSecret });
    // Only the offered id decides: one that is no usable header value leaves the session as it was.
    this.http.setSessionId(offeredSessionId(reply));
  }

  async checkPassword(serverHost: string, password: string): Promise<SyncEnvelopeReply> {
    return this.post(url(serverHost, 'syncregisterng', 'checkPassword'), {
      password,
      deviceType: this.device.getLink4CompatibleDeviceType(),
    });
  }

  async registerDevice(serverAddress: string, registrationPassword: string): Promise<void> {
    const deviceIdCode = this.device.deviceIdCode();
    const deviceType = this.device.getLink4CompatibleDeviceType();
    const serverUrl = plainHost(this.removeLeadingAndTrailingWhiteSpaces(serverAddress));
    const password = this.removeLeadingAndTrailingWhiteSpaces(registrationPassword);

    const check = await this.checkPassword(serverUrl, password);
    if (check.success !== true) throw new Error(backendErrorOf(check));
    if (!deviceIdCode || !deviceType) throw new Error('No device id or type available.');

    const preRegistration = await this.post(url(serverUrl, 'syncregisterng', 'preRegisterDevice'), {
      password,
      deviceIdCode,
      deviceType,
      appName: this.appName,
    });
    if (preRegistration.success !== true) throw new Error(backendErrorOf(preRegistration));
    const { syncSecret, deviceId } = this.read(preRegistrationSchema, preRegistration.data, 'pre-registration data');
    await this.getSessionId(deviceIdCode, syncSecret, serverUrl);

    await this.device.setPreRegisteredDevice({
      syncSecret,
      serverUrl,
      registrationPassword: password,
      id: deviceId,
      migratedToLink5Device: true,
    });
  }

  async doLogin(loginName: string, password: string): Promise<void> {
    const deviceIdCode = this.device.deviceIdCode();
    if (!deviceIdCode) throw new Error('No device id code available.');
    const registration = this.device.preRegisteredSyncDevice();
    if (!registration) throw new Error('No pre registered device available.');
    const name = this.removeLeadingAndTrailingWhiteSpaces(loginName);
    const secret = this.removeLeadingAndTrailingWhiteSpaces(password);
    const server = plainHost(registration.serverUrl);

    const loginData = await this.post(loginDataUrl(server), { email: name, generateNewChallenge: 'true' });
    if (loginData.success !== true) throw new Error(`User login date request failed. ${backendErrorOf(loginData)}`);
    const { bcryptSalt, challenge } = this.read(loginChallengeSchema, loginData.result, 'login data');

    let passwordHash: string;
    try {
      passwordHash = await challengeHash(secret, bcryptSalt, challenge);
    } catch {
      throw new Error('An unknown error occurred.');
    }

    const reply = await this.post(url(server, 'syncpersonalization', 'login'), {
      loginName: name,
      deviceType: this.device.getLink4CompatibleDeviceType(),
      registrationPassword: registration.syncSecret,
      passwordHash,
      deviceIdCode,
    });
    if (reply.success !== true) {
      this.logger.error(CONTEXT, 'User login was rejected by the server.', { outcome: 'application_error' });
      throw 'User login request failed.';
    }
    // Nothing is stored from a result that cannot be read: a user without id or customer never syncs.
    const result = this.read(loginResultSchema, reply.result, 'login result');
    // A registration an earlier client stored may carry these names too; its values win.
    const syncDevice: LoginSyncDevice = {
      customerId: registration.customerId ?? result.customerId,
      userId: registration.userId ?? result.userId,
      isBeta: registration.isBeta ?? false,
      syncVersion: registration.syncVersion ?? SYNC_VERSION,
      syncSecret: registration.syncSecret,
      serverUrl: registration.serverUrl,
      registrationPassword: registration.registrationPassword,
      id: registration.id,
      migratedToLink5Device: registration.migratedToLink5Device,
    };
    const user: LoginUser = {
      id: result.userId,
      name: result.userName,
      syncGroupName: result.userGroup,
      email: result.userEmail,
      lang: result.userLang,
      customerId: result.customerId,
      customerProfiles: [],
      lastLoginAt: this.clock.currentDate().toISOString(),
      syncDevice,
    };
    // Held until the user is current: a clean-up deleting this user's data (as away too long)
    // stops at its next step, and none starts while the user is being stored.
    const release = this.deletions.claim(user.id);
    try {
      await this.deletions.ended(user.id);
      await this.users.setUser(user);
      await this.users.setCustomerProfile({ name: CUSTOMER_PROFILE_NAME, customerId: result.customerId });
    } finally {
      release();
    }
  }

  async signOut(): Promise<void> {
    const user = this.users.currentUser();
    const deviceIdCode = this.device.deviceIdCode();
    if (user?.syncDevice && deviceIdCode) {
      const device = user.syncDevice;
      // The device keeps the latest credential the user's copy has, under its own device id.
      await this.device.setPreRegisteredDevice({
        id: device.id,
        syncSecret: device.syncSecret,
        serverUrl: device.serverUrl,
        registrationPassword: device.registrationPassword,
        migratedToLink5Device: device.migratedToLink5Device,
      });
      await this.getSessionId(deviceIdCode, device.syncSecret ?? '', device.serverUrl ?? '');
    }
    await this.users.setUser(null);
  }
}
