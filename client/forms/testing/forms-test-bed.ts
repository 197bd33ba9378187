// The forms store over the fake key-value store, a recording sync server and a scripted fetch.
import { type Provider, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { expect, vi } from 'vitest';

import { DeviceStore } from '../../core/device/device.store';
import { SyncHttpService } from '../../core/sync-http/sync-http.service';
import type { User } from '../../core/user/user';
import type { UserProfile } from '../../core/user/user-profile';
import { UserStore } from '../../core/user/user.store';
import { FakeSyncServer } from '../../sync/testing/sync-test-bed';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import type { DraftForm, SyncForm } from '../forms.model';
import { FORM_UPLOAD_FETCH } from '../store/form-upload-wire';
import { FormsStore } from '../store/forms.store';

export const DEVICE = { syncSecret: 'secret-ann', serverUrl: 'sync.tamor-sync.test' };
export const ANN: User = { id: 7, syncDevice: DEVICE };
export const BOB: User = { id: 8, syncDevice: { ...DEVICE, syncSecret: 'secret-bob' } };
export const CUSTOMER = 3;
export const key = (user: User, name: 'forms' | 'draftForms' | 'formInProgress') => `${user.id}_${CUSTOMER}_${name}`;

export const layoutText = (fields: object[] = [{ identifier: 'name', type: 'textfield', label: 'Name' }]) =>
  JSON.stringify({ groups: [{ name: 'Main', identifier: 'g', fields }] });

/** A definition as the server's download sends it. */
export const served = (id: number | string, version: number | string, name = `Form ${id}`, extra: object = {}) => ({
  id,
  version,
  name,
  customer: 'North',
  formData: layoutText(),
  ...extra,
});

/** A definition as the store keeps it. */
export const known = (id: number, version: number, extra: Partial<SyncForm> = {}): SyncForm => ({
  id,
  version,
  name: `Form ${id}`,
  customer: 'North',
  state: 'published',
  formData: { groups: [{ name: 'Main', identifier: 'g', fields: [{ identifier: 'name', uniqueIdentifier: 'g_name', type: 'textfield', label: 'Name' }] }] },
  ...extra,
});

export const draft = (uid: string, state: DraftForm['state'], extra: Partial<DraftForm> = {}): DraftForm => ({
  uid,
  state,
  formData: { g_name: uid },
  formId: 1,
  formVersion: 1,
  name: 'Form 1',
  createdAt: new Date(Date.UTC(2026, 0, 2, 9, 0, 0)),
  ...extra,
});

export interface FetchCall {
  readonly url: string;
  readonly init: RequestInit;
}

/** The webview's fetch: each call waits for the test's answer unless an answer is set. */
export class ScriptedFetch {
  readonly calls: FetchCall[] = [];
  private pending: { resolve: (r: Response) => void; reject: (e: unknown) => void }[] = [];
  /** Answers every call at once when set. */
  answer: ((call: FetchCall) => Response | Promise<Response>) | undefined = () => ok({ success: true });

  readonly fetch = ((url: string, init: RequestInit) => {
    const call = { url, init };
    this.calls.push(call);
    if (this.answer) return Promise.resolve().then(() => this.answer!(call));
    return new Promise<Response>((resolve, reject) => {
      this.pending.push({ resolve, reject });
      init.signal?.addEventListener('abort', () => reject(new DOMException('The operation was aborted.', 'AbortError')));
    });
  }) as unknown as typeof fetch;

  hold(): void {
    this.answer = undefined;
  }

  release(response: Response): void {
    this.pending.shift()?.resolve(response);
  }
}

export const ok = (body: unknown, status = 200) =>
  new Response(typeof body === 'string' ? body : JSON.stringify(body), { status, headers: { 'content-type': 'application/json' } });

export interface FormsBed {
  readonly store: InstanceType<typeof FormsStore>;
  readonly kv: FakeKeyValueStore;
  readonly server: FakeSyncServer;
  readonly fetch: ScriptedFetch;
  readonly logger: RecordingLogger;
  readonly user: ReturnType<typeof signal<User | null>>;
  readonly profile: ReturnType<typeof signal<UserProfile | null>>;
  switchTo(user: User | null): void;
  stored(name: 'forms' | 'draftForms', user?: User): unknown;
}

export async function setUpForms(initial: Record<string, unknown> = {}, { wait = true, providers = [] as Provider[] } = {}): Promise<FormsBed> {
  const kv = new FakeKeyValueStore(initial);
  const server = new FakeSyncServer();
  const scripted = new ScriptedFetch();
  const logger = new RecordingLogger();
  const user = signal<User | null>(ANN);
  const profile = signal<UserProfile | null>({ userId: ANN.id, customerId: CUSTOMER });
  TestBed.configureTestingModule({
    providers: [
      provideFakeKeyValueStore(kv),
      provideTextsAsKeys(),
      provideRecordingLogger(logger),
      { provide: SyncHttpService, useValue: server.transport },
      { provide: FORM_UPLOAD_FETCH, useValue: scripted.fetch },
      { provide: UserStore, useValue: { currentUser: user, userProfile: profile } },
      { provide: DeviceStore, useValue: { deviceIdCode: signal('device-1') } },
      ...providers,
    ],
  });
  const store = TestBed.inject(FormsStore);
  TestBed.tick();
  if (wait) await vi.waitFor(() => expect(store.initialized()).toBe(true));
  return {
    store,
    kv,
    server,
    fetch: scripted,
    logger,
    user,
    profile,
    switchTo(next) {
      user.set(next);
      profile.set(next ? { userId: next.id, customerId: CUSTOMER } : null);
      TestBed.tick();
    },
    stored: (name, of = ANN) => kv.entries.get(key(of, name)),
  };
}
