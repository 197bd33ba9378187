import { Injectable } from '@angular/core';

import type { DiagnosticRecord } from '../../core/diagnostics/diagnostic-record';
import { createPlatformVariant } from '../../core/platform/create-platform-variant';
import { DesktopFileStorageService } from './desktop-file-storage.service';
import type { TransferProgress } from './file-transfer.service';

/**
 * Files of the application data folder, by relative path. Absolute paths, ".." and empty paths
 * are refused before anything reaches the host.
 */
@Injectable({
  providedIn: 'root',
  useFactory: createPlatformVariant<FileStorageService>({ desktop: () => new DesktopFileStorageService() }),
})
export abstract class FileStorageService {
  /** Creates the folder and its parents; an existing folder is no fault. */
  abstract initDirectory(path: string): Promise<void>;

  /** The URL under which the webview loads the file. */
  abstract getUrlForPath(path: string): Promise<string>;

  /** True only for an existing regular file; a failed query counts as no. */
  abstract fileExists(path: string): Promise<boolean>;

  /**
   * The file's text with an encoding, else its bytes. Fails with "Failed to read file "<path>"
   * with status <n>" when the webview's request is refused.
   */
  abstract readFile(path: string, encoding: string): Promise<string>;
  abstract readFile(path: string): Promise<Blob>;

  /** Deletes a file; a folder is refused with "Deleting directories through deleteFile is not supported.". */
  abstract deleteFile(path: string): Promise<void>;

  /** Streams the URL into the file (see `FileTransferService`); resolves with the path. */
  abstract downloadFileFrom(
    url: string,
    path: string,
    onProgress?: TransferProgress,
    diagnostic?: DiagnosticRecord,
    onReceived?: () => void,
    size?: number,
  ): Promise<string>;

  abstract getAbsoluteAppDataPath(path: string): Promise<string>;
}
