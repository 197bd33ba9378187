import { HttpClient, HttpEventType } from '@angular/common/http';
import { InjectionToken, Injector } from '@angular/core';
import { Observable, lastValueFrom } from 'rxjs';

import { DiagnosticError } from '../../core/diagnostics/diagnostic-error';
import type { DiagnosticRecord } from '../../core/diagnostics/diagnostic-record';
import { waitUntil } from '../../core/store/wait-until';
import type { UserProfile } from '../../core/user/user-profile';
import type { AlmanacManifest, FileEntry } from '../../documents/catalogue/file-entry';
import { AlmanacStore } from '../../documents/catalogue/almanac.store';
import { FilesStore } from '../../documents/catalogue/files.store';
import { documentDownloadUrl } from '../../documents/storage/document-download.service';
import { DocumentStorageService, isStorableChecksum } from '../../documents/storage/document-storage.service';
import { resolvePlaceholders } from '../../identity/identity-helpers';
import { predefinedPages } from '../../identity/predefined-pages';
import { getAlmanacsToDelete, getAlmanacsToDownload, generateAlmanacName } from '../almanac/almanac-choice';
import { compareAlmanacs } from '../almanac/almanac-comparison';
import { parseManifest } from '../almanac/almanac-manifest';
import { ConnectionSlots, EarlyManifest, WEBVIEW_CONNECTIONS_PER_HOST, manifestEvents } from '../almanac/manifest-download';
import { type ReconcileContext, YIELD_INTERVAL, updateAlmanacFileStorageEntries } from '../almanac/almanac-reconciliation';
import { SyncReportBuilder } from '../reports/sync-report-builder';
import { SynchronizationReportStore } from '../reports/synchronization-report.store';
import type { SynchronizationProgressService } from '../progress/synchronization-progress.service';
import { loopTurn } from '../loop-turn';
import { SynchronizationCancelledError, errorText } from '../sync-errors';
import { markSyncStep } from '../sync-marks';
import { type Personalization, SyncTask } from '../sync-task';
import type { SynchronizationUtil } from '../synchronization-util';

/** Listed but never fetched. */
export const ALMANACS_TO_EXCLUDE: ReadonlySet<string> = new Set(['software']);
/** Reconciled and stored but never reported. */
export const ALMANACS_TO_IGNORE: ReadonlySet<string> = new Set(['system', 'software', 'customer-data']);
export const DOWNLOAD_WORKERS = 8;
/**
 * Documents released and deleted at the same time. Their releases wait for the ownership
 * database's round trip before them and then go together, so more at a time make fewer trips.
 */
export const DELETE_WORKERS = 32;
export { BACKEND_PATH } from '../almanac/manifest-download';
/** The host gives up on a transfer after as long without a byte; a manifest must not wait longer. Tests shorten it. */
export const MANIFEST_STALL_MS = new InjectionToken<number>('MANIFEST_STALL_MS', { providedIn: 'root', factory: () => 60_000 });

const PROGRESS_INTERVAL_MS = 100;
const STORES_LOAD_MS = 10_000;
const SYNC_ERROR = 'Almanac Sync Error';
const DOWNLOAD_ERROR = 'FileDownloadError';
const DELETE_ERROR = 'FileDeleteError';

type Phase =
  | 'fetch_manifest'
  | 'reconcile_manifest'
  | 'register_file_references'
  | 'remove_file_entries'
  | 'persist_file_entries'
  | 'persist_manifest'
  | 'delete_manifest'
  | 'check_storage'
  | 'delete_file'
  | 'remove_ownership'
  | 'transfer'
  | 'sync';

const isFolder = (entry: FileEntry) => entry.fileType === 'dir';
const isDocument = (entry: FileEntry): entry is FileEntry & { checksum: string } => !isFolder(entry) && !!entry.checksum;
const causeText = (error: unknown) => (error instanceof DiagnosticError && error.cause !== undefined ? errorText(error.cause) : errorText(error));

/** Gives the event loop a turn every 500 steps; steps that arrive during a turn wait for it. */
class LoopTurns {
  private count = 0;
  private pending: Promise<void> | undefined;

  constructor(private readonly check?: () => void) {}

  async step(): Promise<void> {
    this.count += 1;
    if (this.count % YIELD_INTERVAL === 0 && !this.pending) {
      this.pending = (async () => {
        this.check?.();
        await loopTurn();
        this.check?.();
      })().finally(() => (this.pending = undefined));
    }
    if (this.pending) await this.pending;
  }
}

/**
 * The download phase's progress, handed on at most every 100 ms: eight workers report every
 * written chunk, and showing each one costs the page more than the transfer itself.
 */
class ProgressBatch {
  private bytes = 0;
  private files = 0;
  private label: string | undefined;
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly progress: SynchronizationProgressService,
    private readonly track: (update: Promise<void>) => void,
  ) {}

  addBytes(bytes: number): void {
    this.bytes += bytes;
    this.schedule();
  }

  fileDone(): void {
    this.files += 1;
    this.schedule();
  }

  showLabel(label: string): void {
    this.label = label;
    this.schedule();
  }

  /** Hands on what is collected now. */
  flush(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    const { bytes, files, label } = this;
    this.bytes = 0;
    this.files = 0;
    this.label = undefined;
    this.track(
      (async () => {
        if (bytes > 0) await this.progress.addToCurrentBytesCount(bytes);
        if (files > 0) await this.progress.increaseCurrentFileCount(files);
        if (label !== undefined) await this.progress.updateCurrentFileLabel(label);
      })(),
    );
  }

  private schedule(): void {
    this.timer ??= setTimeout(() => this.flush(), PROGRESS_INTERVAL_MS);
  }
}

/**
 * Brings the user's almanacs in step with the server: removes those no longer published, fetches
 * and reconciles the changed manifests into file entries with their ownership counts, reports the
 * changes and downloads the documents missing for this user, eight at a time. The stored manifest
 * is written last, so an almanac whose work failed is compared again in the next run.
 */
export class AlmanacSynchronizationTask extends SyncTask {
  protected override className = 'AlmanacSynchronizationTask';

  static readonly taskName = 'AlmanacSynchronizationTask';

  /** Manifests fetched in this run, reconciled once they are. */
  readonly downloadedAlmanacs = new Map<string, AlmanacManifest>();

  /** Checksums whose files the last missing-document check found on disk (for anybody). */
  private readonly filesOnDisk = new Set<string>();

  private readonly profile: UserProfile;
  private readonly files: InstanceType<typeof FilesStore>;
  private readonly storage: DocumentStorageService;
  private readonly reports: InstanceType<typeof SynchronizationReportStore>;
  private readonly httpClient: HttpClient;
  /** Which almanac wrote a uuid in this run: another almanac's removal leaves it alone. */
  private readonly writtenBy = new Map<string, string>();

  constructor(injector: Injector, personalization: Personalization, util: SynchronizationUtil) {
    super(injector, personalization, util);
    const profile = util.writes.profile;
    if (!profile) throw new Error('No user profile found');
    this.profile = profile;
    this.files = injector.get(FilesStore);
    this.storage = injector.get(DocumentStorageService);
    this.reports = injector.get(SynchronizationReportStore);
    this.httpClient = injector.get(HttpClient);
  }

  getTaskName(): string {
    return AlmanacSynchronizationTask.taskName;
  }

  /**
   * Asks for the manifests that this run's task will fetch as soon as the pre-synchronisation has
   * said which, so they arrive while the earlier tasks wait on their own requests. Nothing is
   * asked while the stored lists are not loaded; the task then asks itself, as it does for any
   * manifest not asked for here.
   */
  static requestManifestsEarly(injector: Injector, personalization: Personalization, util: SynchronizationUtil): void {
    const store = injector.get(AlmanacStore);
    const almanacs = store.almanacs();
    if (!almanacs || !store.holdsCurrentUser() || !injector.get(FilesStore).loaded()) return;
    let remote;
    try {
      remote = util.getAlmanacInfos();
    } catch {
      return; // the task reports it
    }
    const http = injector.get(HttpClient);
    const stallMs = injector.get(MANIFEST_STALL_MS);
    const { serverUrl, syncSecret } = personalization.syncDevice;
    const slots = new ConnectionSlots(WEBVIEW_CONNECTIONS_PER_HOST);
    for (const identifier of getAlmanacsToDownload(new Map(almanacs), remote)) {
      if (ALMANACS_TO_EXCLUDE.has(identifier)) continue;
      const diagnostic = {
        almanacUid: identifier,
        operation: 'fetch_manifest',
        phase: 'fetch_manifest',
        syncRunId: util.syncRunId,
        task: AlmanacSynchronizationTask.taskName,
      };
      const events = slots.admit(manifestEvents(http, { serverUrl, syncSecret, identifier, diagnostic, stallMs }));
      util.earlyManifests.add(identifier, new EarlyManifest(events, `${serverUrl ?? ''} ${syncSecret ?? ''}`));
    }
  }

  async executeSyncTask(): Promise<void> {
    // Compared and written against lists not loaded yet, every entry would count as new and a write
    // would replace the stored list with this run's entries alone; memory may still hold the lists
    // of the user before.
    await waitUntil(() => this.almanacStore.holdsCurrentUser() && this.files.loaded(), STORES_LOAD_MS);
    markSyncStep('almanac: stores loaded');
    const stored = new Map(this.almanacStore.almanacs() ?? []);
    const remote = this.synchronizationUtil.getAlmanacInfos();
    const toDownload = getAlmanacsToDownload(stored, remote);
    const toDelete = getAlmanacsToDelete(stored, remote);
    const report = new SyncReportBuilder();

    if (toDownload.length === 0 && toDelete.length === 0) {
      const missing = await this.findMissing(this.files.files().filter((entry) => !entry.parentUuid || !entry.onDemand));
      if (missing.length === 0) {
        this.logger.debug(this.className, 'Everything up to date', this.diagnosticContext());
        return;
      }
    }

    try {
      for (const identifier of toDelete) await this.removeAlmanac(identifier, stored.get(identifier), report);

      await this.progress.updateTotal(toDownload.length, 0);
      for (const identifier of toDownload) {
        if (ALMANACS_TO_EXCLUDE.has(identifier)) continue;
        await this.syncAlmanac(identifier, stored.get(identifier), report);
      }

      markSyncStep('almanac: download phase');
      await this.progress.updateTaskDescription('syncTask.DocumentDownloadTask');
      await this.progress.updateTotal(0, 0);
      const first = await this.findMissing(this.files.files().filter((entry) => !entry.parentUuid));
      markSyncStep('almanac: first check');
      await this.downloadFiles(first);
      markSyncStep('almanac: first pass');
      const fetched = new Set<string | undefined>(first.map((entry) => entry.checksum));
      const second = await this.findMissing(this.files.files().filter((entry) => !entry.onDemand && !fetched.has(entry.checksum)));
      await this.downloadFiles(second);
      markSyncStep('almanac: second pass');
    } catch (error) {
      if (error instanceof SynchronizationCancelledError) throw error;
      this.addSyncError(
        SYNC_ERROR,
        errorText(error),
        new DiagnosticError('Almanac synchronization failed.', { operation: 'sync_almanac', phase: 'sync' }, error),
      );
    } finally {
      await this.reports.addSyncReport(report.getSyncReport(), this.synchronizationUtil.writes);
      markSyncStep('almanac: report stored');
    }
  }

  /** An almanac the server no longer lists: its entries, the documents nobody needs, its manifest. */
  private async removeAlmanac(identifier: string, manifest: AlmanacManifest | undefined, report: SyncReportBuilder): Promise<void> {
    let phase: Phase = 'remove_file_entries';
    try {
      this.checkIfCanceled();
      const entries = this.releasable(identifier, manifest?.files ?? []);
      await this.removeEntries(entries);
      markSyncStep('almanac: withdrawn entries removed');
      await this.deleteObsoleteFiles(entries.filter((entry) => !isFolder(entry)), identifier);
      markSyncStep('almanac: withdrawn documents deleted');
      phase = 'delete_manifest';
      this.checkProfile('manifest removal');
      await this.almanacStore.deleteAlmanac(identifier);
      markSyncStep('almanac: withdrawn manifest deleted');
      if (manifest && !ALMANACS_TO_IGNORE.has(identifier)) {
        report.createAlmanacSyncReport(this.almanacName(manifest), identifier, [], (manifest.files ?? []).filter((e) => !isFolder(e)), []);
      }
      this.checkIfCanceled();
    } catch (error) {
      this.collectAlmanacFailure(identifier, phase, error);
    }
  }

  /** A new or changed almanac: fetch, reconcile, book, write, and last the manifest. */
  private async syncAlmanac(identifier: string, stored: AlmanacManifest | undefined, report: SyncReportBuilder): Promise<void> {
    let phase: Phase = 'fetch_manifest';
    try {
      this.checkIfCanceled();
      const info = this.synchronizationUtil.getAlmanacInfos().get(identifier);
      const name = this.almanacName(info ?? { path: stored?.path ?? '' });
      await this.progress.updateCurrentFileLabel(name);
      const fetched = await this.downloadAlmanac(identifier, info?.path);
      markSyncStep('almanac: manifest taken');
      this.checkIfCanceled();
      await this.progress.increaseCurrentFileCount();

      phase = 'reconcile_manifest';
      const reconciled = await updateAlmanacFileStorageEntries(fetched, this.reconcileContext());
      markSyncStep('almanac: reconciled');
      this.downloadedAlmanacs.set(identifier, reconciled);
      this.checkIfCanceled();
      const { addedEntries, removedEntries, metadataChangedEntries } = await compareAlmanacs(stored?.files ?? [], reconciled.files, () =>
        this.cancellableTurn(),
      );
      markSyncStep('almanac: compared');
      this.checkIfCanceled();

      phase = 'register_file_references';
      await this.registerAddedEntries(identifier, addedEntries);
      markSyncStep('almanac: added entries written');
      this.checkIfCanceled();

      phase = 'remove_file_entries';
      const removed = this.releasable(identifier, removedEntries);
      await this.removeEntries(removed);
      await this.deleteObsoleteFiles(removed.filter((entry) => !isFolder(entry)), identifier);

      phase = 'persist_file_entries';
      await this.writeChangedEntries(identifier, metadataChangedEntries);
      markSyncStep('almanac: changed entries written');

      phase = 'persist_manifest';
      this.checkProfile('manifest');
      await this.almanacStore.addAlmanac(reconciled);
      markSyncStep('almanac: manifest stored');

      if (!ALMANACS_TO_IGNORE.has(identifier)) {
        const documents = (entries: readonly FileEntry[]) => entries.filter((entry) => !isFolder(entry));
        report.createAlmanacSyncReport(name, identifier, documents(addedEntries), documents(removedEntries), documents(metadataChangedEntries));
      }
      this.checkIfCanceled();
    } catch (error) {
      this.collectAlmanacFailure(identifier, phase, error);
    }
  }

  /** The manifest of this run, fetched once. */
  private async downloadAlmanac(identifier: string, listedPath: string | undefined): Promise<AlmanacManifest> {
    const known = this.downloadedAlmanacs.get(identifier);
    if (known) return known;
    await this.progress.updateByteCounts(0, 0);
    try {
      const body = await this.doGetRequest(identifier);
      if (body === null || body === undefined || body === '') throw new Error('Empty response body');
      const manifest = parseManifest(identifier, body, listedPath);
      this.downloadedAlmanacs.set(identifier, manifest);
      return manifest;
    } catch (error) {
      if (error instanceof SynchronizationCancelledError) throw error;
      this.checkIfCanceled();
      throw new DiagnosticError(
        `Could not download Almanac ${identifier}`,
        { operation: 'fetch_manifest', phase: 'fetch_manifest' },
        error,
      );
    }
  }

  /**
   * The manifest's body, through the webview's HTTP client with download progress. A server that
   * sends nothing for as long as the host would wait fails it, so it cannot hold the run.
   */
  private async doGetRequest(identifier: string): Promise<unknown> {
    const { serverUrl, syncSecret } = this.syncDevice;
    // Asked for early with the same credentials, or else now.
    const events =
      this.synchronizationUtil.earlyManifests.take(identifier, `${serverUrl ?? ''} ${syncSecret ?? ''}`)?.events() ??
      manifestEvents(this.httpClient, {
        serverUrl,
        syncSecret,
        identifier,
        diagnostic: this.diagnosticContext({ almanacUid: identifier, operation: 'fetch_manifest', phase: 'fetch_manifest' }),
        stallMs: this.injector.get(MANIFEST_STALL_MS),
      });
    let updates: Promise<void> = Promise.resolve();
    const later = (update: () => Promise<void>) => (updates = updates.then(update));
    let body: unknown;
    await lastValueFrom(
      new Observable<void>((subscriber) =>
        events.subscribe({
          next: (event) => {
            if (event.type === HttpEventType.ResponseHeader) {
              const length = Number(event.headers.get('Content-Length'));
              later(() => this.progress.updateTotalByteCount(Number.isFinite(length) && length > 0 ? length : 0));
            } else if (event.type === HttpEventType.DownloadProgress) {
              const loaded = event.loaded;
              later(() => this.progress.updateCurrentByteCount(loaded));
            } else if (event.type === HttpEventType.Response) {
              body = event.body;
            }
          },
          error: (error: unknown) => subscriber.error(error),
          complete: () => {
            subscriber.next();
            subscriber.complete();
          },
        }),
      ),
    );
    await updates;
    return body;
  }

  private reconcileContext(): ReconcileContext {
    const user = this.userStore.currentUser();
    const knowledge = predefinedPages.knowledge.title;
    return {
      assigned: this.identityStore.assignedAlmanacIdentities(),
      dailyLaPath: user ? resolvePlaceholders(this.identityStore.dailyLaAlmanacPath(), user) : undefined,
      importantDocumentsPath: this.identityStore.importantDocumentsPath(),
      knowledgePaths: this.knowledgePaths(),
      knowledgeTitle: { de: knowledge.de, en: knowledge.en },
      checkCanceled: () => this.checkIfCanceled(),
      nextTurn: loopTurn,
    };
  }

  private knowledgePaths(): (string | undefined)[] {
    return (this.synchronizationUtil.preSyncResult?.knowledges ?? []).map((knowledge) => knowledge.path);
  }

  private almanacName(almanac: { readonly path: string }): string {
    return generateAlmanacName(almanac, this.knowledgePaths());
  }

  /**
   * Books the added entries the user already owns (the others are booked by their download) and
   * writes them; what was done is written even when a later entry fails.
   */
  private async registerAddedEntries(identifier: string, added: readonly FileEntry[]): Promise<void> {
    this.checkIfCanceled();
    if (added.length === 0) return;
    const index = new Map(this.files.files().map((entry) => [entry.uuid, entry]));
    // Only what the user owns already is counted up here; on a new device that is nothing.
    const owned = await this.storage.ownedChecksums(
      added.filter(isDocument).map((entry) => entry.checksum),
      this.profile,
    );
    markSyncStep('almanac: owned checksums read');
    const done: FileEntry[] = [];
    const turns = new LoopTurns(() => this.checkIfCanceled());
    try {
      for (const entry of added) {
        this.checkIfCanceled();
        if (isDocument(entry) && owned.has(entry.checksum) && index.get(entry.uuid)?.checksum !== entry.checksum) {
          await this.countUp(identifier, entry);
        }
        done.push(entry);
        index.set(entry.uuid, entry);
        await turns.step();
      }
    } finally {
      markSyncStep('almanac: added entries booked');
      await this.writeEntries(identifier, done);
    }
  }

  private async countUp(identifier: string, entry: FileEntry & { checksum: string }): Promise<void> {
    // A checksum the store refuses fails at its download, as that document's error alone.
    if (!isStorableChecksum(entry.checksum)) return;
    try {
      await this.storage.countUpOwnershipIfExists(
        entry.checksum,
        this.profile,
        this.diagnosticContext({ almanacUid: identifier, fileUid: entry.uuid, operation: 'register_file_references' }),
      );
    } catch (error) {
      throw new DiagnosticError('Could not register file ownership.', { fileUid: entry.uuid, phase: 'register_file_references' }, error);
    }
  }

  /**
   * Writes changed entries. A new checksum is booked as for an added entry and the old one
   * released afterwards; both are decided from the entry as stored before, so a repeated run
   * neither books nor releases twice.
   */
  private async writeChangedEntries(identifier: string, changed: readonly FileEntry[]): Promise<void> {
    if (changed.length === 0) return;
    const index = new Map(this.files.files().map((entry) => [entry.uuid, entry]));
    const replaced: FileEntry[] = [];
    const turns = new LoopTurns(() => this.checkIfCanceled());
    for (const entry of changed) {
      const before = index.get(entry.uuid);
      if (isDocument(entry) && before?.checksum !== entry.checksum) {
        await this.countUp(identifier, entry);
        if (before && isDocument(before)) replaced.push(before);
      }
      await turns.step();
    }
    await this.writeEntries(identifier, changed);
    await this.deleteObsoleteFiles(replaced, identifier);
  }

  /** Of an almanac's entries to remove, those no other almanac holds now. */
  private releasable(identifier: string, entries: readonly FileEntry[]): FileEntry[] {
    const heldElsewhere = new Set<string>();
    for (const [uuid, writer] of this.writtenBy) if (writer !== identifier) heldElsewhere.add(uuid);
    for (const [other, manifest] of this.almanacStore.almanacs() ?? []) {
      if (other === identifier) continue;
      for (const entry of manifest.files) heldElsewhere.add(entry.uuid);
    }
    return entries.filter((entry) => !heldElsewhere.has(entry.uuid));
  }

  private async writeEntries(identifier: string, entries: readonly FileEntry[]): Promise<void> {
    if (entries.length === 0) return;
    this.checkProfile('file entries');
    try {
      await this.files.addOrUpdateFiles(entries, true);
    } catch (error) {
      throw this.persistFailure('persist_file_entries', entries, error);
    }
    for (const entry of entries) this.writtenBy.set(entry.uuid, identifier);
  }

  private async removeEntries(entries: readonly FileEntry[]): Promise<void> {
    if (entries.length === 0) return;
    this.checkProfile('file entry removal');
    try {
      await this.files.removeFiles(entries, true);
    } catch (error) {
      throw this.persistFailure('remove_file_entries', entries, error);
    }
  }

  private persistFailure(phase: Phase, entries: readonly FileEntry[], error: unknown): DiagnosticError {
    const which = entries.length === 1 ? { fileUid: entries[0].uuid } : { fileUids: entries.slice(0, 20).map((entry) => entry.uuid) };
    return new DiagnosticError('Could not persist Almanac file references.', { phase, entryCount: entries.length, ...which }, error);
  }

  /**
   * Releases the user's reference of each entry's document and deletes the file when nobody needs
   * it. Once begun, an almanac's documents are all handled: no cancellation check in between.
   * Different documents are handled side by side, so their releases reach the ownership database
   * together; the entries of one document one after the other, in order. Failures are collected in
   * the entries' order.
   */
  async deleteObsoleteFiles(entries: readonly FileEntry[], identifier: string): Promise<void> {
    const byDocument = new Map<string | number, number[]>();
    entries.forEach((entry, i) => {
      const key = entry.checksum || i;
      const positions = byDocument.get(key);
      if (positions) positions.push(i);
      else byDocument.set(key, [i]);
    });
    const groups = [...byDocument.values()];
    // One listing of the folder instead of a look per document; a document missing from it is
    // looked for on its own, as it may have arrived since.
    const checksums = new Set(entries.flatMap((entry) => (entry.checksum && isStorableChecksum(entry.checksum) ? [entry.checksum] : [])));
    const onDisk = checksums.size === 0 ? new Set<string>() : (await this.storage.checksumsOnDevice(checksums, this.profile)).onDisk;
    const failures: ((() => void) | undefined)[] = [];
    const turns = new LoopTurns();
    let next = 0;
    const worker = async () => {
      while (next < groups.length) {
        for (const i of groups[next++]) {
          failures[i] = await this.deleteObsoleteFile(entries[i], identifier, onDisk);
          await turns.step();
        }
      }
    };
    await Promise.all(Array.from({ length: Math.min(DELETE_WORKERS, groups.length) }, worker));
    for (const collect of failures) collect?.();
  }

  /** One entry's release and deletion; what to collect when it failed. */
  private async deleteObsoleteFile(entry: FileEntry, identifier: string, onDisk: Set<string>): Promise<(() => void) | undefined> {
    let phase: Phase = 'check_storage';
    const context = (at: Phase) => this.diagnosticContext({ almanacUid: identifier, fileUid: entry.uuid, operation: 'delete_file', phase: at });
    try {
      if (!entry.checksum) throw new Error('No checksum provided!');
      if (!(await this.storage.fileExistsForUser(entry.checksum, this.profile, { listed: onDisk.has(entry.checksum) }))) {
        this.logger.debug(this.className, `Almanac file ${entry.uuid} is unavailable. Removal skipped.`, { ...context(phase), outcome: 'skipped' });
      } else {
        phase = 'delete_file';
        const deleted = await this.storage.removeFile(entry.checksum, this.profile, false, { present: true });
        // The next entry of the same document finds it gone.
        if (deleted) onDisk.delete(entry.checksum);
        phase = deleted ? 'delete_file' : 'remove_ownership';
        const text = deleted ? 'deleted from local storage' : 'reference removed';
        this.logger.debug(this.className, `Almanac file ${entry.uuid} ${text}.`, { ...context(phase), outcome: 'success' });
      }
      return undefined;
    } catch (error) {
      return () =>
        this.addSyncError(
          DELETE_ERROR,
          `${entry.name} with uid ${entry.uuid} with error: ${causeText(error)}`,
          new DiagnosticError(
            `Almanac file ${entry.uuid} removal failed.`,
            {
              operation: 'delete_file',
              phase: 'check_storage',
              ...(error instanceof DiagnosticError ? error.diagnostic : {}),
              almanacUid: identifier,
              fileUid: entry.uuid,
            },
            error instanceof DiagnosticError && error.cause !== undefined ? error.cause : error,
          ),
        );
    }
  }

  /**
   * The given documents that are not on the device for this user, in order: one listing of the
   * documents folder and the ownership copy answer for every checksum.
   */
  private async findMissing(entries: readonly FileEntry[]): Promise<(FileEntry & { checksum: string })[]> {
    this.checkIfCanceled();
    const documents = entries.filter(isDocument);
    const checksums = new Set(documents.map((entry) => entry.checksum));
    const found = checksums.size === 0 ? undefined : await this.storage.checksumsOnDevice(checksums, this.profile);
    const present = found?.forUser ?? new Set<string>();
    for (const checksum of checksums) {
      if (found?.onDisk.has(checksum)) this.filesOnDisk.add(checksum);
      else this.filesOnDisk.delete(checksum);
    }
    this.checkIfCanceled();
    const missing: (FileEntry & { checksum: string })[] = [];
    const turns = new LoopTurns(() => this.checkIfCanceled());
    for (const entry of documents) {
      if (!present.has(entry.checksum)) missing.push(entry);
      await turns.step();
    }
    return missing;
  }

  /** One download per checksum, eight at a time, each booking the user's entries of it. */
  async downloadFiles(entries: readonly (FileEntry & { checksum: string })[]): Promise<void> {
    const counts = new Map<string, number>();
    for (const entry of this.files.files()) {
      if (isDocument(entry)) counts.set(entry.checksum, (counts.get(entry.checksum) ?? 0) + 1);
    }
    const groups = new Map<string, { entry: FileEntry & { checksum: string }; size: number }>();
    for (const entry of entries) {
      const group = groups.get(entry.checksum);
      if (group) group.size += 1;
      else groups.set(entry.checksum, { entry, size: 1 });
    }
    const downloads = [...groups.values()].map(({ entry, size }) => ({ entry, count: counts.get(entry.checksum) ?? size }));
    if (downloads.length === 0) return;
    await this.progress.updateTotal(
      downloads.length,
      downloads.reduce((sum, { entry }) => sum + (Number.isFinite(entry.size) ? (entry.size ?? 0) : 0), 0),
    );

    markSyncStep('almanac: downloads');
    let next = 0;
    let stopped = false;
    let failure: { error: unknown } | undefined;
    const stop = (error: unknown) => {
      if (!failure || error instanceof SynchronizationCancelledError) failure = { error };
      stopped = true;
    };
    const pending = new Set<Promise<void>>();
    const track = (update: Promise<void>) => {
      pending.add(update);
      update.catch(stop).finally(() => pending.delete(update));
    };
    const running: { label: string }[] = [];
    // Progress is shown on its own time: a worker never waits for it between documents.
    const batch = new ProgressBatch(this.progress, track);
    const showLabel = () => batch.showLabel(running.at(-1)?.label ?? '');

    const worker = async () => {
      // A worker's last document is put in place and booked while its next one downloads; one
      // such at a time.
      let booking: Promise<void> = Promise.resolve();
      try {
        while (!stopped && next < downloads.length) {
          this.checkIfCanceled();
          const { entry, count } = downloads[next++];
          const slot = { label: entry.name };
          running.push(slot);
          try {
            showLabel();
            this.checkIfCanceled();
            if (stopped) break;
            const { arrived, done } = this.downloadOne(entry, count, batch);
            const before = booking;
            booking = done;
            await arrived;
            await before;
          } finally {
            running.splice(running.indexOf(slot), 1);
            showLabel();
          }
        }
      } catch (error) {
        stop(error);
      }
      await booking.catch(stop);
    };
    await Promise.all(Array.from({ length: Math.min(DOWNLOAD_WORKERS, downloads.length) }, worker));
    batch.flush();
    while (pending.size > 0) await Promise.allSettled([...pending]);
    this.checkIfCanceled();
    if (failure) throw failure.error;
  }

  /**
   * `arrived` settles once the body is whole (or the file is in place, or the download over),
   * `done` once the file is in place and booked.
   */
  private downloadOne(
    entry: FileEntry & { checksum: string },
    count: number,
    batch: ProgressBatch,
  ): { arrived: Promise<void>; done: Promise<void> } {
    let markArrived: () => void = () => undefined;
    const arrived = new Promise<void>((resolve) => (markArrived = resolve));
    const done = this.downloadAndBook(entry, count, batch, () => markArrived()).finally(() => markArrived());
    // Its failure reaches the worker through `booking`.
    done.catch(() => undefined);
    return { arrived, done };
  }

  private async downloadAndBook(
    entry: FileEntry & { checksum: string },
    count: number,
    batch: ProgressBatch,
    onArrived: () => void,
  ): Promise<void> {
    let counted = 0;
    let ended = false;
    const addBytes = (bytes: number) => {
      if (ended || !Number.isFinite(bytes)) return;
      const increase = bytes - counted;
      if (increase <= 0) return;
      counted = bytes;
      batch.addBytes(increase);
    };
    try {
      await this.storage.downloadFileFrom(
        entry.checksum,
        this.getDownloadUrl(entry),
        this.profile,
        count,
        (bytes) => addBytes(bytes),
        this.diagnosticContext({ fileUid: entry.uuid, operation: 'download_file' }),
        // The missing-document check has just looked.
        { onReceived: onArrived, onStored: onArrived, missing: !this.filesOnDisk.has(entry.checksum), size: entry.size },
      );
      addBytes(entry.size ?? 0);
      ended = true;
      batch.fileDone();
    } catch (error) {
      ended = true;
      if (error instanceof SynchronizationCancelledError) throw error;
      this.checkIfCanceled();
      this.addSyncError(
        DOWNLOAD_ERROR,
        `${entry.name} with uid ${entry.uuid} with error: ${errorText(error)}`,
        new DiagnosticError(
          `Almanac file ${entry.uuid} download failed.`,
          { operation: 'download_file', phase: 'transfer', ...(error instanceof DiagnosticError ? error.diagnostic : {}), fileUid: entry.uuid },
          error instanceof DiagnosticError && error.cause !== undefined ? error.cause : error,
        ),
      );
    }
  }

  getDownloadUrl(entry: FileEntry): string {
    return documentDownloadUrl(this.syncDevice.serverUrl ?? '', this.deviceIdCode, this.syncDevice.syncSecret ?? '', entry);
  }

  private async cancellableTurn(): Promise<void> {
    this.checkIfCanceled();
    await loopTurn();
    this.checkIfCanceled();
  }

  /** Entries of one user never land in another's list: a profile switch ends the task. */
  private checkProfile(what: string): void {
    if (!this.synchronizationUtil.writes.allows(what)) throw new SynchronizationCancelledError();
  }

  private collectAlmanacFailure(identifier: string, phase: Phase, error: unknown): void {
    if (error instanceof SynchronizationCancelledError) throw error;
    this.checkIfCanceled();
    const useCause = error instanceof DiagnosticError && phase !== 'fetch_manifest' && error.cause !== undefined;
    const message = `${identifier}: ${useCause ? errorText(error.cause) : errorText(error)}`;
    const own: DiagnosticRecord = error instanceof DiagnosticError ? error.diagnostic : {};
    this.addSyncError(
      SYNC_ERROR,
      message,
      new DiagnosticError(
        `Almanac ${identifier} processing failed.`,
        { operation: 'sync_almanac', phase, ...own, almanacUid: identifier },
        error instanceof DiagnosticError && error.cause !== undefined ? error.cause : error,
      ),
    );
  }
}
