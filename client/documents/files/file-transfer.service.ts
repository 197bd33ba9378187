import { Injectable } from '@angular/core';

import type { DiagnosticRecord } from '../../core/diagnostics/diagnostic-record';
import { createPlatformVariant } from '../../core/platform/create-platform-variant';
import { DesktopFileTransferService } from './desktop-file-transfer.service';

/** Called after each write with the bytes so far and the expected total (when the reply gave one). */
export type TransferProgress = (bytes: number, expected: number | undefined) => void | Promise<void>;

/**
 * Streams one response body into a file of the application data folder. The target appears only
 * when the body is complete; until then the bytes go to a temporary file beside it, which a
 * failure removes. One diagnostics record per transfer.
 */
@Injectable({
  providedIn: 'root',
  useFactory: createPlatformVariant<FileTransferService>({ desktop: () => new DesktopFileTransferService() }),
})
export abstract class FileTransferService {
  /**
   * Resolves with the target path. Fails with "Download failed for URL "<url>" with status <n>"
   * outside 2xx, "Download file write made no valid progress." for a write that did not move,
   * "Download ended before the expected content length was received." for an incomplete body,
   * or the host's text. `onReceived` may hear that the whole body has arrived, before the file is
   * flushed and put in place. With `size` (the document's length, as the catalogue gives it) a body
   * of any other length fails as an incomplete one: an error page or another host's answer is not
   * the document.
   */
  abstract downloadFile(
    url: string,
    target: string,
    onProgress?: TransferProgress,
    diagnostic?: DiagnosticRecord,
    onReceived?: () => void,
    size?: number,
  ): Promise<string>;
}
