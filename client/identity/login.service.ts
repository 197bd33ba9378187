import { Injectable, computed, inject } from '@angular/core';
import { firstValueFrom } from 'rxjs';

import { DateService } from '../core/clock/date.service';
import { DeviceStore } from '../core/device/device.store';
import { LoggerService } from '../core/logging/logger.service';
import { appName } from '../core/platform/app-name.token';
import { SyncHttpService } from '../core/sync-http/sync-http.service';
import type { FormFields } from '../core/sync-http/form-encoding';
import type { SyncReply } from '../core/sync-http/sync-reply';
import { loginDataUrl, syncServerUrl } from '../core/sync-http/sync-server-url';
import { challengeHash } from '../core/user/challenge-hash';
import type { SyncDevice, User } from '../core/user/user';
import { UserStore } from '../core/user/user.store';
import { requirePlainHostName } from './server-host';

const CONTEXT = 'LoginService';

/** Nothing reads the customer profile's name. */
export const CUSTOMER_PROFILE_NAME = 'Customer';

export const SYNC_VERSION = '5.0.0';

interface PreRegistration {
  readonly syncSecret?: string;
  readonly deviceId?: string | number;
}

interface LoginData {
  readonly bcryptSalt?: string;
  readonly challenge?: string;
}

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

interface LoginResult {
  readonly userId: string | number;
  readonly userName?: string;
  readonly userGroup?: string;
  readonly userEmail?: string;
  readonly userLang?: string;
  readonly customerId?: string | number;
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

  readonly syncDeviceRegistered = computed(() => !!this.device.preRegisteredSyncDevice());

  constructor() {
    const deviceIdCode = this.device.deviceIdCode();
    const registration = this.device.preRegisteredSyncDevice();
    if (deviceIdCode && registration) {
      // Later requests merely go without a session when this fails.
      this.getSessionId(deviceIdCode, registration.syncSecret ?? '', registration.serverUrl ?? '').catch(() => undefined);
    }
  }

  /**
   * The host fails a request it could not carry (scope, name, connection, certificate) with its
   * own text; that becomes a `ServerNotReachedError`. Statuses and unreadable bodies are answers.
   */
  private async post<T>(address: string, fields: FormFields): Promise<T> {
    try {
      return await firstValueFrom(this.http.doPostRequest<T>(address, fields));
    } catch (error) {
      throw typeof error === 'string' ? new ServerNotReachedError(error) : error;
    }
  }

  removeLeadingAndTrailingWhiteSpaces(text: string): string {
    return text.trim();
  }

  async getSessionId(deviceIdCode: string, syncSecret: string, serverHost: string): Promise<void> {
    const reply = await this.post<SyncReply<string>>(url(serverHost, 'ionicsync', 'login'), { deviceIdCode, syncSecret });
    // A session refused by the server is no session, whatever else the reply holds.
    if (reply.success !== true) throw new Error(reply.backendError || 'Session login failed.');
    this.http.setSessionId(reply.result);
  }

  async checkPassword(serverHost: string, password: string): Promise<SyncReply> {
    return this.post<SyncReply>(url(serverHost, 'syncregisterng', 'checkPassword'), {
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
    if (check.success !== true) throw new Error(check.backendError);
    if (!deviceIdCode || !deviceType) throw new Error('No device id or type available.');

    const preRegistration = await this.post<SyncReply<unknown, PreRegistration>>(url(serverUrl, 'syncregisterng', 'preRegisterDevice'), {
      password,
      deviceIdCode,
      deviceType,
      appName: this.appName,
    });
    if (preRegistration.success !== true) throw new Error(preRegistration.backendError);
    const syncSecret = preRegistration.data?.syncSecret ?? '';
    await this.getSessionId(deviceIdCode, syncSecret, serverUrl);

    await this.device.setPreRegisteredDevice({
      syncSecret,
      serverUrl,
      registrationPassword: password,
      id: preRegistration.data?.deviceId,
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

    const loginData = await this.post<SyncReply<LoginData>>(loginDataUrl(server), { email: name, generateNewChallenge: 'true' });
    if (loginData.success !== true) throw new Error(`User login date request failed. ${loginData.backendError}`);

    let passwordHash: string;
    try {
      passwordHash = await challengeHash(secret, String(loginData.result?.bcryptSalt ?? ''), String(loginData.result?.challenge ?? ''));
    } catch {
      throw new Error('An unknown error occurred.');
    }

    const reply = await this.post<SyncReply<LoginResult>>(url(server, 'syncpersonalization', 'login'), {
      loginName: name,
      deviceType: this.device.getLink4CompatibleDeviceType(),
      registrationPassword: registration.syncSecret,
      passwordHash,
      deviceIdCode,
    });
    if (reply.success !== true || !reply.result) {
      this.logger.error(CONTEXT, 'User login was rejected by the server.', { outcome: 'application_error' });
      throw 'User login request failed.';
    }

    const result = reply.result;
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
    await this.users.setUser(user);
    await this.users.setCustomerProfile({ name: CUSTOMER_PROFILE_NAME, customerId: result.customerId as string | number });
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
