import { inject } from '@angular/core';
import { v4 as uuidV4 } from 'uuid';

import type { DiagnosticRecord } from '../../core/diagnostics/diagnostic-record';
import { createHttpDiagnosticsLogger } from '../../core/diagnostics/http-diagnostics-logger';
import { httpOutcomeFromError } from '../../core/diagnostics/http-outcome';
import { APP_DATA_DIRECTORY, invokeHost } from '../../core/host-bridge';
import {
  BodyToFileUnavailable,
  type FetchIntoFileResult,
  type FileCompletion,
  type HostFetchResponse,
  hostFetch,
  hostFetchIntoFile,
} from '../../core/host-http/host-fetch';
import { LoggerService } from '../../core/logging/logger.service';
import { StorageWriteBlock } from '../../core/storage/storage-write-block';
import type { FileTransferService, TransferProgress } from './file-transfer.service';
import { DownloadStatusError, INCOMPLETE_BODY, NO_WRITE_PROGRESS, expectedLength, hasBody, knownSize } from './transfer-errors';

type Phase = 'transfer' | 'write' | 'validate';

const ignore = () => undefined;

export class DesktopFileTransferService implements FileTransferService {
  private readonly logger = inject(LoggerService);
  private readonly writeBlock = inject(StorageWriteBlock);
  /** Until the host says otherwise, it writes bodies into their files itself. */
  private hostWritesFiles = true;

  async downloadFile(
    url: string,
    target: string,
    onProgress?: TransferProgress,
    diagnostic: DiagnosticRecord = {},
    onReceived?: () => void,
    size?: number,
  ): Promise<string> {
    this.writeBlock.check(`download ${target}`);
    const record = createHttpDiagnosticsLogger(this.logger, 'FileTransferService', 'GET', url, 'desktop', diagnostic);
    const temporary = `${target}.${uuidV4()}.download`;
    const inAppData = { baseDir: APP_DATA_DIRECTORY };
    let phase: Phase = 'transfer';
    let response: HostFetchResponse | undefined;
    let body: AsyncGenerator<Uint8Array, void, undefined> | undefined;
    let file: number | undefined;
    let created = false;
    let bytes = 0;
    let expected: number | undefined;
    let reports = Promise.resolve();
    const seen = (done: number) => {
      if (done <= bytes) return;
      bytes = done;
      if (onProgress) reports = reports.then(() => onProgress(done, expected));
    };
    // The document's own size says more than a head: an error page can promise its own length.
    const documentSize = knownSize(size);
    const promised = (head: HostFetchResponse) =>
      head.header('content-encoding') === undefined ? expectedLength(head.header('content-length')) : undefined;
    const lengthOf = (head: HostFetchResponse) => documentSize ?? expectedLength(head.header('content-length'));
    const checkedLength = (head: HostFetchResponse) => documentSize ?? promised(head);
    try {
      // Request and body in one host call: the host writes a 2xx body into the temporary file,
      // checks its length and renames it into place.
      const sent = this.hostWritesFiles
        ? await this.fetchIntoFile(url, temporary, target, seen, lengthOf, onReceived, (length) => (expected = length), documentSize)
        : undefined;
      response = sent?.response ?? (await hostFetch(url, { method: 'GET', headers: [] }));
      if (!response.ok) throw new DownloadStatusError(url, response.status);
      expected = lengthOf(response);
      phase = 'write';
      let written: number | undefined = sent?.written;
      // The host checks the length and renames the complete file into place itself.
      let renamed = written !== undefined;
      if (sent?.bodyError !== undefined) {
        await reports.catch(ignore);
        if (fileError(sent.bodyError)) throw sent.bodyError;
        phase = 'validate';
        throw new Error(INCOMPLETE_BODY, { cause: sent.bodyError });
      }
      if (sent?.fileError !== undefined && !sent.fileError.startsWith(CANNOT_CREATE)) throw sent.fileError;
      if (renamed) {
        seen(written!);
        await reports;
      } else if (hasBody(response.status) && this.hostWritesFiles) {
        const completion = {
          renameTo: target,
          ...(onReceived ? { onReceived: () => onReceived() } : {}),
          ...(checkedLength(response) === undefined ? {} : { expectedBytes: checkedLength(response) }),
        };
        try {
          written = await this.hostWrite(response, temporary, target, seen, completion);
        } catch (error) {
          await reports.catch(ignore);
          if (fileError(error)) throw error;
          // The body broke off (reset, stall) or came short: the host removed what it wrote.
          phase = 'validate';
          throw new Error(INCOMPLETE_BODY, { cause: error });
        }
        if (written !== undefined) {
          renamed = true;
          seen(written);
          await reports;
        }
      }
      if (written === undefined) {
        phase = 'write';
        file = await this.openTemporary(temporary, target);
        created = true;
        if (hasBody(response.status)) {
          body = response.chunks();
          // The next chunk is asked for while this one is written: the host reads ahead anyway,
          // and the writes stay in order.
          let ahead = body.next();
          ahead.catch(ignore);
          for (;;) {
            phase = 'transfer';
            let next: IteratorResult<Uint8Array, void>;
            try {
              next = await ahead;
            } catch (error) {
              // The body broke off (reset, stall, no end flag): what arrived is not the document.
              phase = 'validate';
              throw new Error(INCOMPLETE_BODY, { cause: error });
            }
            if (next.done) break;
            ahead = body.next();
            ahead.catch(ignore);
            phase = 'write';
            bytes = await this.writeAll(file, next.value, bytes, expected, onProgress);
          }
        } else {
          await response.cancel();
        }
      }
      if (!renamed) {
        phase = 'validate';
        const wanted = checkedLength(response);
        if (wanted !== undefined && bytes !== wanted) throw new Error(INCOMPLETE_BODY);
        phase = 'write';
        if (file !== undefined) {
          const open = file;
          file = undefined;
          await invokeHost('plugin:resources|close', { rid: open });
        }
        this.writeBlock.check(`download ${target}`);
        await invokeHost('plugin:fs|rename', {
          oldPath: temporary,
          newPath: target,
          options: { oldPathBaseDir: APP_DATA_DIRECTORY, newPathBaseDir: APP_DATA_DIRECTORY },
        });
        created = false;
      }
      record({ outcome: 'success', statusCode: response.status, phase, bytesTransferred: bytes, expectedBytes: expected });
      return target;
    } catch (error) {
      const outcome = phase === 'transfer' || isCancellation(error) ? httpOutcomeFromError(error, response?.status) : { outcome: 'error' as const };
      record(
        { ...outcome, statusCode: response?.status ?? 0, phase, bytesTransferred: bytes, expectedBytes: expected },
        error,
      );
      if (body) await body.return(undefined).catch(ignore);
      else if (response) await response.cancel().catch(ignore);
      if (file !== undefined) await invokeHost('plugin:resources|close', { rid: file }).catch(ignore);
      if (created) await invokeHost('plugin:fs|remove', { path: temporary, options: inAppData }).catch(ignore);
      throw error;
    }
  }

  /**
   * The body written into the new temporary file by the host, the bytes never passing through the
   * page, and completed there as asked; its folder is made only when the first try cannot create
   * the file. `seen` hears the bytes so far now and then. Undefined where the host has no such
   * transfer: the body is then still unread. Fails with the host's text.
   */
  private async hostWrite(
    response: HostFetchResponse,
    temporary: string,
    target: string,
    seen: (bytes: number) => void,
    completion: FileCompletion,
  ): Promise<number | undefined> {
    const write = () => response.writeToFile(temporary, seen, completion);
    try {
      return await write().catch(async (error: unknown) => {
        if (!String(error).startsWith(CANNOT_CREATE)) throw error;
        await this.makeFolderOf(target);
        return write();
      });
    } catch (error) {
      if (!(error instanceof BodyToFileUnavailable)) throw error;
      this.hostWritesFiles = false;
      return undefined;
    }
  }

  /**
   * The request sent with its body going straight into the temporary file; undefined where the
   * host may not write files (the request is then still to be sent).
   */
  private async fetchIntoFile(
    url: string,
    temporary: string,
    target: string,
    seen: (bytes: number) => void,
    lengthOf: (head: HostFetchResponse) => number | undefined,
    onReceived: (() => void) | undefined,
    onLength: (length: number | undefined) => void,
    expectedBytes: number | undefined,
  ): Promise<FetchIntoFileResult | undefined> {
    try {
      return await hostFetchIntoFile(
        url,
        { method: 'GET', headers: [] },
        {
          path: temporary,
          renameTo: target,
          onHead: (head) => onLength(lengthOf(head)),
          onProgress: seen,
          ...(onReceived ? { onReceived: () => onReceived() } : {}),
          ...(expectedBytes === undefined ? {} : { expectedBytes }),
        },
      );
    } catch (error) {
      if (!(error instanceof BodyToFileUnavailable)) throw error;
      this.hostWritesFiles = false;
      return undefined;
    }
  }

  private async makeFolderOf(target: string): Promise<void> {
    const folder = await invokeHost<string>('plugin:path|dirname', { path: target });
    await invokeHost('plugin:fs|mkdir', { path: folder, options: { baseDir: APP_DATA_DIRECTORY, recursive: true } });
  }

  /** Opens the new temporary file; its folder is made only when the first try finds it missing. */
  private async openTemporary(temporary: string, target: string): Promise<number> {
    const inAppData = { baseDir: APP_DATA_DIRECTORY };
    const open = () => invokeHost<number>('plugin:fs|open', { path: temporary, options: { ...inAppData, write: true, createNew: true } });
    try {
      return await open();
    } catch {
      await this.makeFolderOf(target);
      return open();
    }
  }

  /** Writes one chunk whole, reporting progress after each write; resolves with the new total. */
  private async writeAll(
    file: number,
    chunk: Uint8Array,
    total: number,
    expected: number | undefined,
    onProgress: TransferProgress | undefined,
  ): Promise<number> {
    let rest = chunk;
    while (rest.length > 0) {
      // A typed array, so the bytes take the host's byte path.
      const written = await invokeHost<number>('plugin:fs|write', { rid: file, data: rest });
      if (!Number.isSafeInteger(written) || written <= 0 || written > rest.length) throw new Error(NO_WRITE_PROGRESS);
      total += written;
      rest = rest.subarray(written);
      await onProgress?.(total, expected);
    }
    return total;
  }
}

// The host's texts for a file that cannot be created, and for any failure on the file's side
// rather than the body's.
const CANNOT_CREATE = 'failed to open file at path: ';
const fileError = (error: unknown) =>
  typeof error === 'string' && ['failed to ', 'forbidden path: ', 'unsupported base directory', 'resource id '].some((start) => error.startsWith(start));

function isCancellation(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'AbortError';
}
