import { inject } from '@angular/core';

import type { DiagnosticRecord } from '../../core/diagnostics/diagnostic-record';
import { invokeHost } from '../../core/host-bridge';
import { appDataFileExists, resolveAppDataPath } from '../../core/platform/app-data-path';
import { StorageWriteBlock } from '../../core/storage/storage-write-block';
import type { FileStorageService } from './file-storage.service';
import { FileTransferService, type TransferProgress } from './file-transfer.service';

interface EntryInfo {
  readonly isDirectory: boolean;
}

export class DesktopFileStorageService implements FileStorageService {
  private readonly transfer = inject(FileTransferService);
  private readonly writeBlock = inject(StorageWriteBlock);

  async initDirectory(path: string): Promise<void> {
    this.writeBlock.check(`folder ${path}`);
    await invokeHost('plugin:fs|mkdir', { path: await resolveAppDataPath(path), options: { recursive: true } });
  }

  async getUrlForPath(path: string): Promise<string> {
    const absolute = await resolveAppDataPath(path);
    const host = globalThis.__HOST_INTERNALS__;
    if (!host) throw new Error('No desktop host to serve files');
    return host.convertFileSrc(absolute);
  }

  fileExists(path: string): Promise<boolean> {
    return appDataFileExists(path);
  }

  readFile(path: string, encoding: string): Promise<string>;
  readFile(path: string): Promise<Blob>;
  async readFile(path: string, encoding?: string): Promise<string | Blob> {
    const response = await fetch(await this.getUrlForPath(path));
    if (!response.ok) throw new Error(`Failed to read file "${path}" with status ${response.status}`);
    if (encoding === undefined) return response.blob();
    return new TextDecoder(encoding).decode(await response.arrayBuffer());
  }

  async deleteFile(path: string): Promise<void> {
    const absolute = await resolveAppDataPath(path);
    const info = await invokeHost<EntryInfo>('plugin:fs|lstat', { path: absolute });
    if (info.isDirectory) throw new Error('Deleting directories through deleteFile is not supported.');
    await invokeHost('plugin:fs|remove', { path: absolute });
  }

  async downloadFileFrom(
    url: string,
    path: string,
    onProgress?: TransferProgress,
    diagnostic?: DiagnosticRecord,
    onReceived?: () => void,
    size?: number,
  ): Promise<string> {
    await resolveAppDataPath(path); // the same refusals as every other path here
    return this.transfer.downloadFile(url, path, onProgress, diagnostic, onReceived, size);
  }

  getAbsoluteAppDataPath(path: string): Promise<string> {
    return resolveAppDataPath(path);
  }
}
