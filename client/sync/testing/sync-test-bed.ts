// Fakes around the synchronisation run for its tests: a scripted sync server behind the
// transport, stores reduced to what the run reads and writes, a log that keeps every record, and
// a monotonic clock the test moves.
import { EnvironmentProviders, Provider, computed, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Observable, defer } from 'rxjs';
import { vi } from 'vitest';

import { CleanUpFilesService } from '../../core/clean-up/clean-up-files.service';
import { ConfigurationStore } from '../../core/configuration/configuration.store';
import { DeviceStore } from '../../core/device/device.store';
import type { HttpDiagnosticsOptions } from '../../core/diagnostics/http-diagnostic-context';
import { LogLevel } from '../../core/logging/log-level';
import { LoggerService } from '../../core/logging/logger.service';
import { AlmanacStore } from '../../documents/catalogue/almanac.store';
import { GeolocationService } from '../../geolocation/geolocation.service';
import { RideStore } from '../../geolocation/ride.store';
import { DocumentOwnershipTrackerService } from '../../documents/ownership/document-ownership-tracker.service';
import { type FormFields, formPairs } from '../../core/sync-http/form-encoding';
import { SyncHttpService } from '../../core/sync-http/sync-http.service';
import { ProfileWrites } from '../../core/user/profile-writes';
import type { SyncDevice, User } from '../../core/user/user';
import { type UserProfile, sameUserProfile } from '../../core/user/user-profile';
import { UserStore } from '../../core/user/user.store';
import type { RemoteIdentity } from '../../identity/identity.model';
import { IdentityStore } from '../../identity/identity.store';
import { provideTestTexts } from '../../testing/test-texts';
import { MONOTONIC_CLOCK } from '../progress/synchronization-progress.service';
import { RESTART_AT_ROOT } from '../stolen/restart-at-root.token';
import { SynchronizationUtil } from '../synchronization-util';

export interface LogEntry {
  readonly context: string;
  readonly text: string;
  readonly data: unknown;
  readonly level: LogLevel;
}

export class RecordingLog {
  readonly entries: LogEntry[] = [];

  log(context: string, text: string, data: unknown = null, level: LogLevel = LogLevel.Debug): void {
    this.entries.push({ context, text, data, level });
  }
  debug(context: string, text: string, data?: unknown): void {
    this.log(context, text, data, LogLevel.Debug);
  }
  info(context: string, text: string, data?: unknown): void {
    this.log(context, text, data, LogLevel.Info);
  }
  warn(context: string, text: string, data?: unknown): void {
    this.log(context, text, data, LogLevel.Warning);
  }
  error(context: string, text: string, data?: unknown): void {
    this.log(context, text, data, LogLevel.Error);
  }
  logHttp(): void {}
  setRemoteDeviceId(): void {}
  setRemoteLogging(): void {}

  of(context: string): LogEntry[] {
    return this.entries.filter((entry) => entry.context === context);
  }
}

export interface ServerCall {
  /** "controller/action". */
  readonly action: string;
  readonly url: string;
  readonly fields: [string, string][];
  readonly context: HttpDiagnosticsOptions['context'];
}

/** An answer: the reply body, or a function of the call; a thrown error fails the request. */
export type ServerAnswer = unknown | ((call: ServerCall) => unknown);

const ACTION = /\/capsules\/syncmanager\/backend\/([^/]+\/[^/?]+)/;

/** The sync server behind `SyncHttpService`: one answer per action, every call recorded. */
export class FakeSyncServer {
  readonly calls: ServerCall[] = [];
  private readonly answers = new Map<string, ServerAnswer>();

  answer(action: string, answer: ServerAnswer): this {
    this.answers.set(action, answer);
    return this;
  }

  actions(): string[] {
    return this.calls.map((call) => call.action);
  }

  readonly transport: Pick<SyncHttpService, 'doPostRequest' | 'setSessionId'> = {
    setSessionId: () => undefined,
    doPostRequest: <T>(url: string, fields: FormFields, options?: HttpDiagnosticsOptions): Observable<T> =>
      defer(async () => {
        const action = ACTION.exec(url)?.[1] ?? url;
        const call: ServerCall = { action, url, fields: formPairs(fields), context: options?.context };
        this.calls.push(call);
        if (!this.answers.has(action)) throw new Error(`HTTP 404 Not Found`);
        const answer = this.answers.get(action);
        return (typeof answer === 'function' ? await (answer as (c: ServerCall) => unknown)(call) : answer) as T;
      }),
  };
}

export const ANN_DEVICE: SyncDevice = { syncSecret: 'secret-ann', serverUrl: 'sync.tamor-sync.test', syncVersion: '5.2' };
export const ANN: User = { id: 7, name: 'Ann Lok', email: 'ann@tamor-sync.test', syncGroupName: 'north', lang: 'en', syncDevice: ANN_DEVICE };

/** A pre-synchronisation reply that every check accepts. */
export function preSyncReply(result: Record<string, unknown> = {}): unknown {
  return {
    success: true,
    result: {
      identity: { pages: [{ type: 'dailyla', config: { path: 'la' } }], options: {} },
      registryUpdates: { usergroup: 'south', userName: 'Ann Lok', userEmail: 'ann@tamor-sync.test', userlang: 'de' },
      almanacs: [],
      knowledges: [],
      ...result,
    },
  };
}

/** A server that lets a whole run through. */
export function acceptingServer(): FakeSyncServer {
  return new FakeSyncServer()
    .answer('syncregisterng/checkStolen', { success: true, data: 'no' })
    .answer('clientsync/preSync', preSyncReply())
    .answer('clientsync/finished', { success: true, result: 'ok' })
    .answer('syncregisterng/dePersonalizeDevice', { success: true, data: 'ok' });
}

/** The profile of the user signal, customer 7 as in the other beds. */
export const profileOf = (user: () => User | null) =>
  computed<UserProfile | null>(() => {
    const current = user();
    return current ? { userId: current.id, customerId: 7 } : null;
  }, { equal: sameUserProfile });

/** A run context for tasks tested alone, for Ann's profile while it is current. */
export function runOf(canceled: () => boolean = () => false, current: () => UserProfile | null = () => ANN_PROFILE): SynchronizationUtil {
  return new SynchronizationUtil(canceled, new ProfileWrites(ANN_PROFILE, current, () => undefined));
}

export const ANN_PROFILE: UserProfile = { userId: ANN.id, customerId: 7 };

export interface SyncTestBed {
  readonly server: FakeSyncServer;
  readonly log: RecordingLog;
  readonly user: ReturnType<typeof signal<User | null>>;
  readonly deviceIdCode: ReturnType<typeof signal<string | undefined>>;
  readonly preRegistered: ReturnType<typeof signal<SyncDevice | undefined>>;
  readonly identity: ReturnType<typeof signal<RemoteIdentity | undefined>>;
  readonly syncRunning: ReturnType<typeof signal<boolean>>;
  /** What the wipes and the stores did, in order. */
  readonly events: string[];
  readonly restartAtRoot: ReturnType<typeof vi.fn>;
  readonly userStore: {
    updateUser: ReturnType<typeof vi.fn>;
    updateLastSyncTime: ReturnType<typeof vi.fn>;
  };
  readonly identityStore: { updateRemoteIdentity: ReturnType<typeof vi.fn> };
  readonly deviceStore: { setPreRegisteredDevice: ReturnType<typeof vi.fn> };
  readonly cleanUp: { deleteAllFiles: ReturnType<typeof vi.fn>; removeAllStorageKeys: ReturnType<typeof vi.fn> };
  readonly ownership: { clearDocumentOwnership: ReturnType<typeof vi.fn> };
  /** Milliseconds of the monotonic clock; tests set it. */
  now: number;
}

export interface SyncTestBedOptions {
  readonly server?: FakeSyncServer;
  readonly user?: User | null;
  readonly language?: 'en' | 'de';
  readonly providers?: (Provider | EnvironmentProviders)[];
}

/** Configures TestBed around the real run, tasks and wipes. */
export function setUpSyncTestBed({ server = acceptingServer(), user = ANN, language = 'en', providers = [] }: SyncTestBedOptions = {}): SyncTestBed {
  const events: string[] = [];
  const step = (name: string) => vi.fn(async () => void events.push(name));
  const userSignal = signal<User | null>(user);
  const identity = signal<RemoteIdentity | undefined>(undefined);
  const syncRunning = signal(false);
  const bed: SyncTestBed = {
    server,
    log: new RecordingLog(),
    user: userSignal,
    deviceIdCode: signal<string | undefined>('dev-1'),
    preRegistered: signal<SyncDevice | undefined>(ANN_DEVICE),
    identity,
    syncRunning,
    events,
    restartAtRoot: vi.fn(() => void events.push('restart at /')),
    userStore: {
      updateUser: vi.fn(async () => void events.push('update user')),
      updateLastSyncTime: vi.fn(async () => void events.push('last sync time')),
    },
    identityStore: {
      updateRemoteIdentity: vi.fn(async (value: RemoteIdentity) => {
        events.push('update identity');
        identity.set(value);
      }),
    },
    deviceStore: {
      setPreRegisteredDevice: vi.fn(async (value: SyncDevice | undefined) => {
        events.push('store registration');
        bed.preRegistered.set(value);
      }),
    },
    cleanUp: { deleteAllFiles: step('delete files'), removeAllStorageKeys: step('remove keys') },
    ownership: { clearDocumentOwnership: step('clear ownership') },
    now: 0,
  };
  TestBed.configureTestingModule({
    providers: [
      provideTestTexts(language),
      { provide: LoggerService, useValue: bed.log },
      { provide: SyncHttpService, useValue: server.transport },
      { provide: MONOTONIC_CLOCK, useValue: () => bed.now },
      { provide: RESTART_AT_ROOT, useValue: bed.restartAtRoot },
      { provide: CleanUpFilesService, useValue: bed.cleanUp },
      { provide: DocumentOwnershipTrackerService, useValue: bed.ownership },
      { provide: RideStore, useValue: { haltRecording: () => void events.push('halt ride') } },
      { provide: GeolocationService, useValue: { haltUntilReload: step('stop positions') } },
      // No task of these tests reads the almanacs.
      { provide: AlmanacStore, useValue: {} },
      { provide: UserStore, useValue: { currentUser: userSignal, userProfile: profileOf(userSignal), ...bed.userStore } },
      {
        provide: DeviceStore,
        useValue: {
          deviceIdCode: bed.deviceIdCode,
          preRegisteredSyncDevice: bed.preRegistered,
          initialized: () => true,
          getLink4CompatibleDeviceType: () => 'netbook',
          getLink4CompatibleAdditionalDeviceInformation: () => ({ manufacturer: 'Tux', model: 'T14', platformVersion: '12' }),
          ...bed.deviceStore,
        },
      },
      {
        provide: IdentityStore,
        useValue: { options: () => identity()?.options ?? {}, remoteIdentity: identity, ...bed.identityStore },
      },
      { provide: ConfigurationStore, useValue: { syncRunning, setSyncRunning: (on: boolean) => syncRunning.set(on) } },
      ...providers,
    ],
  });
  return bed;
}
