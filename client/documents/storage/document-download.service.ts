import { Injectable, computed, inject, signal } from '@angular/core';

import { DeviceStore } from '../../core/device/device.store';
import { LoggerService } from '../../core/logging/logger.service';
import { UserStore } from '../../core/user/user.store';
import { type FileEntry, TRAIN_SCHEDULE_ROOT } from '../catalogue/file-entry';
import { DocumentStorageService } from './document-storage.service';

const CONTEXT = 'DocumentDownloadService';

/** The download of one document when it is opened, for entries the synchronisation did not fetch. */
@Injectable({ providedIn: 'root' })
export class DocumentDownloadService {
  private readonly users = inject(UserStore);
  private readonly device = inject(DeviceStore);
  private readonly storage = inject(DocumentStorageService);
  private readonly logger = inject(LoggerService);
  private readonly running = signal(0);

  readonly runningDownloads = this.running.asReadonly();
  readonly isDownloading = computed(() => this.running() > 0);

  /**
   * True once the document is on the device and booked `usageCount` times; false without a URL
   * or checksum, or when the download failed. Throws "No user profile found" without a user.
   */
  async downloadFile(entry: FileEntry, usageCount: number): Promise<boolean> {
    const profile = this.users.userProfile();
    if (!profile) throw new Error('No user profile found');
    const url = this.getDownloadUrl(entry);
    if (url === '' || !entry.checksum) return false;
    this.running.update((n) => n + 1);
    try {
      await this.storage.downloadFileFrom(
        entry.checksum,
        url,
        profile,
        usageCount,
        undefined,
        { fileUid: entry.uuid, operation: 'download_file' },
        { size: entry.size },
      );
      this.logger.info(CONTEXT, `Document ${entry.uuid} is available.`, { phase: 'document_download', outcome: 'success' });
      return true;
    } catch (error) {
      this.logger.error(CONTEXT, 'Document download failed.', { fileUid: entry.uuid, error });
      return false;
    } finally {
      this.running.update((n) => Math.max(0, n - 1));
    }
  }

  /** The entry's download address, or "" while anything it needs is missing. */
  getDownloadUrl(entry: FileEntry): string {
    const device = this.users.currentUser()?.syncDevice;
    const code = this.device.deviceIdCode();
    if (!device?.syncSecret || !device.serverUrl || !code) return '';
    return documentDownloadUrl(device.serverUrl, code, device.syncSecret, entry);
  }
}

/** Values are encoded, so a secret or uuid can never change what the query says. */
export function documentDownloadUrl(serverUrl: string, deviceIdCode: string, syncSecret: string, entry: FileEntry): string {
  const action = entry.rootFsEntryName === TRAIN_SCHEDULE_ROOT ? 'downloadTrainscheduleFile' : 'downloadFile';
  return (
    `https://${serverUrl}/capsules/syncmanager/backend/clientsync/${action}` +
    `?syncDeviceIdCode=${encodeURIComponent(deviceIdCode)}` +
    `&syncSecret=${encodeURIComponent(syncSecret)}` +
    `&uuid=${encodeURIComponent(entry.uuid)}`
  );
}
