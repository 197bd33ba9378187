// The almanac task on the client's fake host: the real document store with its ownership database
// (SQLite), the real catalogue, identity and report stores on a fake key-value store, manifests
// from a scripted server behind the webview's HTTP client and documents behind the host's.
import { HttpClient, HttpErrorResponse, type HttpEvent, HttpEventType, HttpHeaderResponse, HttpHeaders, type HttpRequest, HttpResponse } from '@angular/common/http';
import { type EnvironmentProviders, Injector, type Provider, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Observable } from 'rxjs';
import { expect, vi } from 'vitest';

import { DateService } from '../../core/clock/date.service';
import { ConfigurationStore } from '../../core/configuration/configuration.store';
import { ProfileWrites } from '../../core/user/profile-writes';
import type { SyncDevice, User } from '../../core/user/user';
import { UserStore } from '../../core/user/user.store';
import { AlmanacStore } from '../../documents/catalogue/almanac.store';
import type { FileEntry } from '../../documents/catalogue/file-entry';
import { FilesStore } from '../../documents/catalogue/files.store';
import { DocumentOwnershipTrackerService } from '../../documents/ownership/document-ownership-tracker.service';
import { IdentityStore } from '../../identity/identity.store';
import { FakeHost } from '../../testing/fake-host';
import type { FakeHttpReply } from '../../testing/fake-http';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { SynchronizationProgressService } from '../progress/synchronization-progress.service';
import { SynchronizationReportStore } from '../reports/synchronization-report.store';
import { SynchronizationUtil } from '../synchronization-util';
import { AlmanacSynchronizationTask, MANIFEST_STALL_MS } from '../tasks/almanac-sync.task';

export const SECRET = 'secret-of-ann';
export const DEVICE: SyncDevice = { syncSecret: SECRET, serverUrl: 'sync.tamor-sync.test', syncVersion: '5.2' };
export const ANN: User = { id: 1, syncGroupName: 'north', lang: 'de', syncDevice: DEVICE };
export const ANN_SCOPE = '1_7';

export interface ServedAlmanac {
  identifier: string;
  version: string;
  path: string;
  files: FileEntry[];
}

/** How a manifest request is answered instead of the manifest. */
export type ManifestFault = { status: number } | { body: unknown } | { hang: true };

export const folder = (uuid: string, parentUuid: string, name = uuid): FileEntry => ({ uuid, parentUuid, name, fileType: 'dir' });
export const document = (uuid: string, parentUuid: string, checksum = `c-${uuid}`, extra: Partial<FileEntry> = {}): FileEntry => ({
  uuid,
  parentUuid,
  name: `${uuid}.pdf`,
  title: uuid,
  fileType: 'pdf',
  checksum,
  size: bytesOf(checksum).length,
  ...extra,
});
export const bytesOf = (checksum: string) => `the document ${checksum}`;

/** The sync server of these tests: published almanacs, their manifests and the documents. */
export class AlmanacServer {
  almanacs: ServedAlmanac[] = [];
  /** Listed in the pre-synchronisation but never served (the task must not ask). */
  listedOnly: { identifier: string; version: string; path: string }[] = [];
  readonly manifestFaults = new Map<string, ManifestFault>();
  readonly manifestRequests: { identifier: string; authorization: string | null }[] = [];
  /** A download reply by uuid, instead of the document. */
  readonly downloadFaults = new Map<string, FakeHttpReply>();

  list() {
    return [...this.almanacs, ...this.listedOnly].map(({ identifier, version, path }) => ({ identifier, version, path }));
  }

  documentByUuid(uuid: string): FileEntry | undefined {
    for (const almanac of this.almanacs) for (const entry of almanac.files) if (entry.uuid === uuid && entry.checksum) return entry;
    return undefined;
  }

  /** The webview's HTTP client, answering manifest requests. */
  readonly handler = {
    handle: (request: HttpRequest<unknown>): Observable<HttpEvent<unknown>> =>
      new Observable<HttpEvent<unknown>>((subscriber) => {
        const identifier = decodeURIComponent(request.url.slice(request.url.lastIndexOf('/') + 1));
        this.manifestRequests.push({ identifier, authorization: request.headers.get('Authorization') });
        const fault = this.manifestFaults.get(identifier);
        if (fault && 'hang' in fault) return;
        subscriber.next({ type: HttpEventType.Sent });
        const served = this.almanacs.find((almanac) => almanac.identifier === identifier);
        const status = fault && 'status' in fault ? fault.status : served ? 200 : 404;
        if (status !== 200) {
          subscriber.error(new HttpErrorResponse({ status, url: request.url }));
          return;
        }
        const body = fault && 'body' in fault ? fault.body : { ...served, root: { uuid: identifier }, confirmationTypes: [] };
        const text = body === null ? '' : JSON.stringify(body);
        subscriber.next(new HttpHeaderResponse({ status, headers: new HttpHeaders({ 'Content-Length': String(text.length) }) }));
        subscriber.next({ type: HttpEventType.DownloadProgress, loaded: text.length, total: text.length });
        subscriber.next(new HttpResponse({ status, body: body === null ? null : JSON.parse(text) }));
        subscriber.complete();
      }),
  };
}

export interface AlmanacBed {
  readonly host: FakeHost;
  readonly kv: FakeKeyValueStore;
  readonly server: AlmanacServer;
  readonly logger: RecordingLogger;
  readonly files: InstanceType<typeof FilesStore>;
  readonly almanacs: InstanceType<typeof AlmanacStore>;
  readonly reports: InstanceType<typeof SynchronizationReportStore>;
  readonly tracker: DocumentOwnershipTrackerService;
  readonly users: InstanceType<typeof UserStore>;
  /** Set to cancel the running task at its next check. */
  canceled: boolean;
  /**
   * Runs one almanac task against the server's current list; resolves with the task. `early`:
   * the run asks for the manifests before the task's turn, with that device's credentials.
   */
  run(options?: { early?: SyncDevice }): Promise<AlmanacSynchronizationTask>;
  /** Document files in `data`, by name, with their text. */
  dataFiles(): Record<string, string>;
  /** The user's ownership counts by checksum. */
  counts(scope?: string): Record<string, number>;
  downloads(): string[];
}

export const ANN_IDENTITY = {
  pages: [
    { type: 'folder', title: { de: 'Alle', en: 'Everyone' }, config: { path: 'documents/everyone' } },
    { type: 'folder', title: { de: 'Gruppe', en: 'Group' }, config: { path: 'documents/groups/{usergroup}' } },
    { type: 'dailyla', config: { path: 'dailyla/{usergroup}' } },
  ],
  options: { importantDocumentsPath: 'important' },
};

/** `providers` come after the bed's own: a test of the whole run adds its server and device there. */
export async function setUpAlmanacBed(providers: (Provider | EnvironmentProviders)[] = []): Promise<AlmanacBed> {
  const host = FakeHost.install();
  host.files.createRoot();
  const server = new AlmanacServer();
  host.http.reply((request) => {
    const uuid = new globalThis.URL(request.url).searchParams.get('uuid') ?? '';
    const fault = server.downloadFaults.get(uuid);
    if (fault) return fault;
    const entry = server.documentByUuid(uuid);
    return entry?.checksum ? { body: bytesOf(entry.checksum) } : { status: 404, body: 'no such document' };
  });
  const logger = new RecordingLogger();
  const kv = new FakeKeyValueStore({ currentUser: ANN, customerProfile: { customerId: 7 }, [`${ANN_SCOPE}_remote-identity`]: ANN_IDENTITY });
  TestBed.configureTestingModule({
    providers: [
      provideFakeKeyValueStore(kv),
      provideTextsAsKeys(),
      provideRecordingLogger(logger),
      { provide: DateService, useValue: { localToday: signal(new Date(2024, 2, 5)), currentMinute: signal(0) } },
      { provide: HttpClient, useValue: new HttpClient(server.handler) },
      { provide: MANIFEST_STALL_MS, useValue: 200 },
      ...providers,
    ],
  });
  const users = TestBed.inject(UserStore);
  const files = TestBed.inject(FilesStore);
  const almanacs = TestBed.inject(AlmanacStore);
  const identityStore = TestBed.inject(IdentityStore);
  const reports = TestBed.inject(SynchronizationReportStore);
  const tracker = TestBed.inject(DocumentOwnershipTrackerService);
  const progress = TestBed.inject(SynchronizationProgressService);
  const configuration = TestBed.inject(ConfigurationStore);
  await vi.waitFor(() => expect(users.userProfile()?.userId).toBe(1));
  TestBed.tick();
  await vi.waitFor(() => expect([files.initialized(), almanacs.initialized(), identityStore.remoteIdentityStatus()]).toEqual([true, true, 'resolved']));
  await tracker.refreshDocumentOwnership();

  const bed: AlmanacBed = {
    host,
    kv,
    server,
    logger,
    files,
    almanacs,
    reports,
    tracker,
    users,
    canceled: false,
    async run(options = {}) {
      const util = new SynchronizationUtil(() => bed.canceled, ProfileWrites.ofCurrent(users.userProfile, (what) => logger.warn('SynchronizationService', 'dropped', { write: what })));
      util.setPreSyncResult({ identity: ANN_IDENTITY as never, almanacs: server.list(), knowledges: [] });
      configuration.setSyncRunning(true);
      await progress.initSyncProgress();
      if (options.early) {
        AlmanacSynchronizationTask.requestManifestsEarly(TestBed.inject(Injector), { syncDevice: options.early, deviceIdCode: 'dev-1' }, util);
      }
      const task = new AlmanacSynchronizationTask(TestBed.inject(Injector), { syncDevice: DEVICE, deviceIdCode: 'dev-1' }, util);
      try {
        await task.executeSyncTask();
      } finally {
        util.earlyManifests.cancelAll();
        await progress.unsetProgressState();
        configuration.setSyncRunning(false);
      }
      return task;
    },
    dataFiles() {
      const out: Record<string, string> = {};
      for (const path of host.files.list()) {
        if (path.startsWith('data/') && !path.endsWith('/')) out[path.slice(5)] = host.files.readFile(path) ?? '';
      }
      return out;
    },
    counts(scope = ANN_SCOPE) {
      const out: Record<string, number> = {};
      for (const [checksum, scopes] of tracker.documentOwnershipRepository() ?? []) {
        const count = scopes.get(scope);
        if (count !== undefined) out[checksum] = count;
      }
      return out;
    },
    downloads() {
      return host.http.requests.map((request) => new globalThis.URL(request.url).searchParams.get('uuid') ?? '');
    },
  };
  return bed;
}

/** The checksums' files with the server's bytes. */
export const filesOf = (...checksums: string[]) => Object.fromEntries(checksums.map((checksum) => [checksum, bytesOf(checksum)]));
