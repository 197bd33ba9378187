// The railway-knowledge client over the fake host bridge: a small backend answers the host's
// HTTP requests by path, and the program's user and device are plain signals a test replaces.
import { type WritableSignal, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { DeviceStore } from '../../core/device/device.store';
import { ToastService } from '../../core/dialogs/toast.service';
import type { User } from '../../core/user/user';
import { UserStore } from '../../core/user/user.store';
import type { FakeHttpReply, FakeHttpRequest } from '../../testing/fake-http';
import { FakeHost } from '../../testing/fake-host';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';

export const SERVER = 'sync.tamor-sync.test';
export const BASE = `https://${SERVER}/capsules/syncmanager/backend/`;

export interface BackendRequest {
  readonly path: string;
  readonly body: string;
  readonly sessionid: string | undefined;
  readonly headers: readonly (readonly [string, string])[];
  readonly fields: Record<string, string>;
}

export type BackendAnswer = (request: BackendRequest) => FakeHttpReply | Promise<FakeHttpReply>;

export const okReply = (result: unknown): FakeHttpReply => ({ body: { success: true, result } });
export const refusedReply = (backendError?: string): FakeHttpReply => ({ body: { success: false, ...(backendError ? { backendError } : {}) } });

export function user(syncSecret = 'secret-1', fields: Partial<User> = {}): User {
  return { id: 7, ...fields, syncDevice: { serverUrl: SERVER, syncSecret, ...fields.syncDevice } };
}

export class RailwayBackend {
  readonly requests: BackendRequest[] = [];
  private readonly answers = new Map<string, BackendAnswer>();
  private sessions = 0;

  constructor() {
    this.answer('syncrideknowledge/login', () => okReply(`rk-session-${++this.sessions}`));
  }

  answer(path: string, answer: BackendAnswer | FakeHttpReply): this {
    this.answers.set(path, typeof answer === 'function' ? answer : () => answer);
    return this;
  }

  /** The requests of one path, or all of them. */
  of(path?: string): BackendRequest[] {
    return path === undefined ? this.requests : this.requests.filter((request) => request.path === path);
  }

  async handle(request: FakeHttpRequest): Promise<FakeHttpReply> {
    const path = request.url.startsWith(BASE) ? request.url.slice(BASE.length) : request.url;
    const recorded: BackendRequest = {
      path,
      body: request.text,
      sessionid: request.headers.find(([name]) => name === 'sessionid')?.[1],
      headers: request.headers,
      fields: Object.fromEntries(new URLSearchParams(request.text)),
    };
    this.requests.push(recorded);
    const answer = this.answers.get(path);
    return answer ? answer(recorded) : { status: 404, body: 'no such action' };
  }
}

export interface RailwayWorld {
  readonly host: FakeHost;
  readonly backend: RailwayBackend;
  readonly logger: RecordingLogger;
  readonly currentUser: WritableSignal<User | null | undefined>;
  readonly deviceIdCode: WritableSignal<string | undefined>;
}

export function provideRailwayWorld(options: { currentUser?: User | null; deviceIdCode?: string } = {}): RailwayWorld {
  const host = FakeHost.install();
  const backend = new RailwayBackend();
  host.http.reply((request) => backend.handle(request));
  const logger = new RecordingLogger();
  const currentUser = signal<User | null | undefined>('currentUser' in options ? options.currentUser : user());
  const deviceIdCode = signal<string | undefined>('deviceIdCode' in options ? options.deviceIdCode : 'device-1');
  TestBed.configureTestingModule({
    providers: [
      provideRecordingLogger(logger),
      { provide: UserStore, useValue: { currentUser, userProfile: signal(null) } },
      { provide: DeviceStore, useValue: { deviceIdCode } },
    ],
  });
  return { host, backend, logger, currentUser, deviceIdCode };
}

/** Lets effects run and replies land. */
export async function settle(rounds = 20): Promise<void> {
  for (let i = 0; i < rounds; i++) {
    TestBed.tick();
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
}

/** Toasts a test reads: each as [kind, header]. */
export function provideRecordedToasts(): { shown: [string, string][] } {
  const shown: [string, string][] = [];
  TestBed.configureTestingModule({
    providers: [
      {
        provide: ToastService,
        useValue: {
          showSuccessMessage: async (header: string) => void shown.push(['success', header]),
          showErrorMessage: async (header: string) => void shown.push(['error', header]),
        },
      },
    ],
  });
  return { shown };
}

/** The railway user the backend answers, with its rights. */
export function answerRailwayUser(backend: RailwayBackend, id = 31, userRights: Record<string, string> = {}): void {
  backend.answer('railwayknowledge/getUserInformation', okReply({ id, fullName: 'Dana Demo', userRights }));
}
