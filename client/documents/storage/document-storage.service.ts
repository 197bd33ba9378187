import { Injectable, inject } from '@angular/core';

import { DiagnosticError } from '../../core/diagnostics/diagnostic-error';
import type { DiagnosticRecord } from '../../core/diagnostics/diagnostic-record';
import { APP_DATA_DIRECTORY, invokeHost } from '../../core/host-bridge';
import { LoggerService } from '../../core/logging/logger.service';
import { KeyedSerialChains } from '../../core/store/serial-chain';
import type { UserProfile } from '../../core/user/user-profile';
import { FileStorageService } from '../files/file-storage.service';
import type { TransferProgress } from '../files/file-transfer.service';
import { DocumentOwnershipTrackerService } from '../ownership/document-ownership-tracker.service';

const CONTEXT = 'DocumentStorageService';
const DATA = 'data/';
const CHECKSUM = /^[A-Za-z0-9_-]+$/;
const LEFT_BY_A_KILL = /^[A-Za-z0-9_-]+\.[0-9a-f-]{36}\.download$/;

export const INVALID_CHECKSUM = 'Invalid document checksum.';
export const OWNERSHIP_NOT_SAVED = 'File ownership could not be saved.';

interface DirEntry {
  readonly name: string;
  readonly isFile: boolean;
}

/** Whether the store takes the checksum as a file name; others fail every operation. */
export function isStorableChecksum(checksum: unknown): checksum is string {
  return typeof checksum === 'string' && CHECKSUM.test(checksum);
}

function checked(checksum: string): string {
  if (typeof checksum !== 'string' || !CHECKSUM.test(checksum)) throw new Error(INVALID_CHECKSUM);
  return checksum;
}

/**
 * The documents on the device: one file per checksum in `data`, shared by every user, with each
 * user's uses booked in the ownership database. A file is fetched only when it is missing and
 * deleted only when no user uses it any more. Work on one checksum runs one piece at a time, so a
 * removal cannot race a download; different checksums run side by side.
 */
@Injectable({ providedIn: 'root' })
export class DocumentStorageService {
  private readonly files = inject(FileStorageService);
  private readonly ownership = inject(DocumentOwnershipTrackerService);
  private readonly logger = inject(LoggerService);
  private readonly locks = new KeyedSerialChains();
  private folder: Promise<void> | undefined;

  constructor() {
    void this.ready().catch(() => undefined);
  }

  generateFilePathFromChecksum(checksum: string): string {
    return DATA + checksum;
  }

  /**
   * Makes the document available for the profile: downloads it when it is missing and books the
   * use (exactly `usageCount` uses when given). A missing file the profile owned is only restored,
   * its count kept. Fails with "File download failed." (a `DiagnosticError` naming the phase).
   * `onReceived` may hear that its body has arrived, before the file is put in place; `onStored`
   * hears when the file is in place, before the use is booked. `missing` says the caller
   * has just found the file missing, so it is not looked for again (should it have arrived since,
   * the same bytes replace it). `size` is the document's length from the catalogue: a body of
   * another length is not stored, nor booked.
   */
  async downloadFileFrom(
    checksum: string,
    url: string,
    profile: UserProfile,
    usageCount?: number,
    onProgress?: TransferProgress,
    diagnostic: DiagnosticRecord = {},
    {
      onReceived,
      onStored,
      missing = false,
      size,
    }: { readonly onReceived?: () => void; readonly onStored?: () => void; readonly missing?: boolean; readonly size?: number } = {},
  ): Promise<void> {
    let phase = 'check_storage';
    try {
      const path = this.generateFilePathFromChecksum(checked(checksum));
      await this.locks.run(checksum, async () => {
        await this.ready();
        let booked = false;
        if (missing || !(await this.files.fileExists(path))) {
          const ownedBefore = await this.ownership.hasFileOwnership(checksum, profile);
          phase = 'transfer';
          await this.files.downloadFileFrom(url, path, onProgress, diagnostic, onReceived, size);
          booked = ownedBefore && usageCount === undefined;
        }
        onStored?.();
        if (booked) return;
        phase = 'persist_ownership';
        if (!(await this.ownership.addFileOwnership(checksum, profile, usageCount, diagnostic))) {
          throw new Error(OWNERSHIP_NOT_SAVED);
        }
      });
    } catch (error) {
      const failure = new DiagnosticError('File download failed.', { ...diagnostic, operation: 'download_file', phase }, error);
      this.logger.error(CONTEXT, failure.message, { ...failure.diagnostic, outcome: 'error', error });
      throw failure;
    }
  }

  /** One more use for a profile that owns the checksum already; nothing otherwise. */
  async countUpOwnershipIfExists(checksum: string, profile: UserProfile, diagnostic?: DiagnosticRecord): Promise<void> {
    await this.locks.run(checked(checksum), async () => {
      if (!(await this.ownership.hasFileOwnership(checksum, profile))) return;
      if (!(await this.ownership.addFileOwnership(checksum, profile, undefined, diagnostic))) throw new Error(OWNERSHIP_NOT_SAVED);
    });
  }

  /** Of the given checksums, those the profile owns now: one look instead of a locked question each. */
  async ownedChecksums(checksums: Iterable<string>, profile: UserProfile): Promise<Set<string>> {
    const owned = new Set<string>();
    for (const checksum of checksums) if (await this.ownership.hasFileOwnership(checksum, profile)) owned.add(checksum);
    return owned;
  }

  /**
   * Releases one use (or all of the profile's); deletes the file when nobody uses it any more and
   * resolves with whether it did. Fails with "File removal failed." naming the phase. `present`
   * says the caller has just found the file on disk, so it is not looked for again before the
   * deletion (should it have gone since, that is no failure).
   */
  async removeFile(checksum: string, profile: UserProfile, removeAll = false, { present = false }: { readonly present?: boolean } = {}): Promise<boolean> {
    let phase = 'remove_ownership';
    try {
      const path = this.generateFilePathFromChecksum(checked(checksum));
      return await this.locks.run(checksum, async () => {
        await this.ready();
        if (!(await this.ownership.removeFileOwnership(checksum, profile, removeAll))) return false;
        phase = 'delete_file';
        if (present) await this.deleteUnlessGone(path);
        else if (await this.files.fileExists(path)) await this.files.deleteFile(path);
        return true;
      });
    } catch (error) {
      throw new DiagnosticError('File removal failed.', { operation: 'delete_file', phase }, error);
    }
  }

  /** A user's data goes: deletes the files only that user used, then that user's rows. */
  async removeFilesForUser(profile: UserProfile): Promise<void> {
    await this.ready();
    const orphans = await this.ownership.getOrphanedFileChecksumsForUser(profile);
    for (const checksum of orphans) {
      if (!CHECKSUM.test(checksum)) continue; // a stored row never names a path outside data
      const path = this.generateFilePathFromChecksum(checksum);
      await this.locks.run(checksum, async () => {
        // Decided under the lock: another user's download may have booked the file since the list.
        if (await this.ownership.ownedByOthers(checksum, profile)) return;
        if (await this.files.fileExists(path)) await this.deleteUnlessGone(path);
      });
    }
    await this.ownership.removeAllFileOwnershipsForUser(profile);
  }

  /** A failed deletion of a file that is gone anyway is no failure. */
  private async deleteUnlessGone(path: string): Promise<void> {
    try {
      await this.files.deleteFile(path);
    } catch (error) {
      if (await this.files.fileExists(path)) throw error;
    }
  }

  fileExists(checksum: string): Promise<boolean> {
    return CHECKSUM.test(checksum) ? this.files.fileExists(this.generateFilePathFromChecksum(checksum)) : Promise.resolve(false);
  }

  /** `listed` says the caller has just seen the file in a listing of the folder, so it is not looked for again. */
  async fileExistsForUser(checksum: string, profile: UserProfile, { listed = false }: { readonly listed?: boolean } = {}): Promise<boolean> {
    return (await this.ownership.hasFileOwnership(checksum, profile)) && (listed || (await this.fileExists(checksum)));
  }

  /**
   * Of the given checksums, those for which `fileExistsForUser` holds (`forUser`) and those whose
   * file is on disk at all (`onDisk`), from one listing of the documents folder instead of a
   * question per file.
   */
  async checksumsOnDevice(checksums: Iterable<string>, profile: UserProfile): Promise<{ forUser: Set<string>; onDisk: Set<string> }> {
    await this.ready();
    const folder = await this.files.getAbsoluteAppDataPath('data');
    const entries = await invokeHost<DirEntry[]>('plugin:fs|read_dir', { path: folder });
    const listed = new Set(entries.filter((entry) => entry.isFile).map((entry) => entry.name));
    const forUser = new Set<string>();
    const onDisk = new Set<string>();
    for (const checksum of checksums) {
      if (!isStorableChecksum(checksum) || !listed.has(checksum)) continue;
      onDisk.add(checksum);
      if (await this.ownership.hasFileOwnership(checksum, profile)) forUser.add(checksum);
    }
    return { forUser, onDisk };
  }

  /** The folder, and no temporary files left by a program that was killed mid-download. */
  private ready(): Promise<void> {
    this.folder ??= (async () => {
      await this.files.initDirectory('data');
      const folder = await this.files.getAbsoluteAppDataPath('data');
      const entries = await invokeHost<DirEntry[]>('plugin:fs|read_dir', { path: folder });
      for (const entry of entries) {
        if (!entry.isFile || !LEFT_BY_A_KILL.test(entry.name)) continue;
        await invokeHost('plugin:fs|remove', { path: `data/${entry.name}`, options: { baseDir: APP_DATA_DIRECTORY } }).catch(
          (error: unknown) => this.logger.warn(CONTEXT, 'Could not remove a download left over.', error),
        );
      }
    })().catch((error: unknown) => {
      this.folder = undefined;
      throw error;
    });
    return this.folder;
  }
}
