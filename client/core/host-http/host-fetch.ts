// Requests over the host's HTTP command set. They use the host's cookie jar and are not subject
// to the webview's cross-origin rules; redirects, time-outs and certificate checks are the host's.
import { APP_DATA_DIRECTORY, hostCallback, invokeHost } from '../host-bridge';

export type HostHeaders = ReadonlyArray<readonly [string, string]> | Readonly<Record<string, string>>;

export interface HostFetchInit {
  readonly method?: string;
  readonly headers?: HostHeaders;
  /** Text is sent as UTF-8. */
  readonly body?: string | Uint8Array | ArrayBuffer | null;
  /** Aborting abandons the request or its body; the call then fails with an "AbortError". */
  readonly signal?: AbortSignal;
  /** How many redirects the host follows (its default without); 0 makes a redirect the answer. */
  readonly maxRedirections?: number;
}

export interface HostFetchResponse {
  readonly status: number;
  readonly statusText: string;
  /** Where the answer came from, after redirects. */
  readonly url: string;
  /** Header fields as the host gives them (names in lower case). */
  readonly headers: ReadonlyArray<readonly [string, string]>;
  /** Status 200 to 299. */
  readonly ok: boolean;
  header(name: string): string | undefined;
  /** The body chunk by chunk; it can be read once. Leaving the loop early abandons the rest. */
  chunks(): AsyncGenerator<Uint8Array, void, undefined>;
  arrayBuffer(): Promise<ArrayBuffer>;
  text(): Promise<string>;
  /**
   * Has the host write the body into a new file (a path of the application data folder, relative
   * to it or absolute) without the bytes passing through the page; resolves with the byte count.
   * `onProgress` hears the bytes so far now and then (the host bounds the rate), never the total
   * after the call settled. Fails with `BodyToFileUnavailable` where the host has no such transfer,
   * and with the host's text otherwise: a refused path or a file that cannot be created leaves the
   * body unread (it may be tried again or read otherwise); any other failure ends the body and the
   * host removes what it wrote.
   */
  writeToFile(path: string, onProgress?: (bytes: number) => void, completion?: FileCompletion): Promise<number>;
  /** Abandons the unread body, so the host drops it at once. */
  cancel(): Promise<void>;
}

const TO_FILE = 'plugin:http|fetch_read_body_to_file';

/** What the host does with a body written into its file once the body is complete. */
export interface FileCompletion {
  /** A body of another length fails ("the body ended after …"; a longer one at its first byte too many), and its file goes. */
  readonly expectedBytes?: number;
  /** Flushed to disk and renamed onto this path (same folder kind as the file), replacing it. */
  readonly renameTo?: string;
  /** Hears the byte count once the body is whole in the file, before the flush and rename. */
  readonly onReceived?: (bytes: number) => void;
}

/** The host in use has no body-to-file transfer (an older build, or one whose table lacks it). */
export class BodyToFileUnavailable extends Error {
  constructor() {
    super(`The host has no ${TO_FILE}`);
  }
}

// The host's answers to a call it refused before touching the body.
const unavailable = (text: string) => text === `Command ${TO_FILE} not found` || text === `Command ${TO_FILE} not allowed by ACL`;
const leftUnread = (text: string) =>
  ['failed to open file at path: ', 'forbidden path: ', 'unsupported base directory', 'invalid args '].some((start) => text.startsWith(start));

interface HostHead {
  readonly status: number;
  readonly statusText: string;
  readonly url: string;
  readonly headers: [string, string][];
  readonly rid: number;
}

/** What a cancelled request fails with, as the webview's own fetch does. */
export function abortError(): DOMException {
  return new DOMException('The operation was aborted.', 'AbortError');
}

function headerPairs(headers: HostHeaders | undefined): [string, string][] {
  if (!headers) return [];
  const pairs = Array.isArray(headers) ? headers : Object.entries(headers);
  return pairs.map(([name, value]) => [name, value]);
}

function bodyBytes(body: HostFetchInit['body']): number[] | null {
  if (body === undefined || body === null) return null;
  if (typeof body === 'string') return Array.from(new TextEncoder().encode(body));
  return Array.from(body instanceof ArrayBuffer ? new Uint8Array(body) : body);
}

function asBytes(answer: unknown): Uint8Array {
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (ArrayBuffer.isView(answer)) return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  if (Array.isArray(answer)) return Uint8Array.from(answer as number[]);
  throw new TypeError('The host answered a body read with something other than bytes');
}

function concat(parts: readonly Uint8Array[]): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let offset = 0;
  for (const part of parts) {
    out.set(part, offset);
    offset += part.length;
  }
  return out;
}

const ignore = () => undefined;

/**
 * Sends one request through the host and resolves with its head once the host has it; the body
 * streams afterwards. Fails with the host's text (network failure, refused address) or, after an
 * abort, with an "AbortError".
 */
export async function hostFetch(url: string, init: HostFetchInit = {}): Promise<HostFetchResponse> {
  const { signal } = init;
  if (signal?.aborted) throw abortError();
  const clientConfig = {
    method: init.method ?? 'GET',
    url,
    headers: headerPairs(init.headers),
    data: bodyBytes(init.body),
    ...(init.maxRedirections === undefined ? {} : { maxRedirections: init.maxRedirections }),
  };
  // Without a signal nothing can cancel the request before its head: built and sent in one call.
  if (!signal) return new HostBody(await invokeHost<HostHead>('plugin:http|fetch', { clientConfig, send: true }), undefined);
  const requestRid = await invokeHost<number>('plugin:http|fetch', { clientConfig });
  const cancelRequest = () => void invokeHost('plugin:http|fetch_cancel', { rid: requestRid }).catch(ignore);
  if (signal?.aborted) {
    cancelRequest();
    throw abortError();
  }
  signal?.addEventListener('abort', cancelRequest, { once: true });
  let head: HostHead;
  try {
    head = await invokeHost<HostHead>('plugin:http|fetch_send', { rid: requestRid });
  } catch (error) {
    throw signal?.aborted ? abortError() : error;
  } finally {
    signal?.removeEventListener('abort', cancelRequest);
  }
  return new HostBody(head, signal);
}

/** Where `hostFetchIntoFile` has the host put a 2xx body. */
export interface FetchIntoFileTarget {
  /** The new temporary file (as for `writeToFile`). */
  readonly path: string;
  /** Flushed and renamed onto this path once the body is whole and as long as its head said. */
  readonly renameTo: string;
  /** Hears the head before any progress, where the body goes into the file. */
  readonly onHead?: (response: HostFetchResponse) => void;
  readonly onProgress?: (bytes: number) => void;
  /** Hears the byte count once the body is whole in the file, before the flush and rename. */
  readonly onReceived?: (bytes: number) => void;
  /** The length the body must have, checked instead of the one its head promises. */
  readonly expectedBytes?: number;
}

export interface FetchIntoFileResult {
  readonly response: HostFetchResponse;
  /** The body is in place under `renameTo`, this many bytes. */
  readonly written?: number;
  /** The body failed, in the host's text; its file is gone. */
  readonly bodyError?: string;
  /** The file could not be made, in the host's text; the body waits unread on `response`. */
  readonly fileError?: string;
}

/**
 * Sends one request and, for a 2xx status, has the host write its body straight into the target
 * file: one call where `hostFetch` and `writeToFile` take two. Any other status leaves the body
 * unread on the response. Fails as `hostFetch` does, and with `BodyToFileUnavailable` where the
 * host may not write bodies into files.
 */
export async function hostFetchIntoFile(
  url: string,
  init: Omit<HostFetchInit, 'signal'>,
  target: FetchIntoFileTarget,
): Promise<FetchIntoFileResult> {
  const clientConfig = { method: init.method ?? 'GET', url, headers: headerPairs(init.headers), data: bodyBytes(init.body) };
  const callbacks = [
    ['onHead', target.onHead && ((head: HostHead) => target.onHead?.(new HostBody(head, undefined, true)))],
    ['onProgress', target.onProgress],
    ['onReceived', target.onReceived],
  ] as const;
  const registered = callbacks.flatMap(([key, callback]) => (callback ? [[key, hostCallback<never>(callback)] as const] : []));
  try {
    const answer = await invokeHost<HostHead & { written?: number; bodyError?: string; fileError?: string }>('plugin:http|fetch', {
      clientConfig,
      send: true,
      intoFile: {
        path: target.path,
        renameTo: target.renameTo,
        options: { baseDir: APP_DATA_DIRECTORY },
        ...(target.expectedBytes === undefined ? {} : { expectedBytes: target.expectedBytes }),
        ...Object.fromEntries(registered.map(([key, callback]) => [key, callback.id])),
      },
    });
    const { written, bodyError, fileError } = answer;
    const response = new HostBody(answer, undefined, written !== undefined || bodyError !== undefined);
    return { response, ...(written === undefined ? {} : { written }), ...(bodyError === undefined ? {} : { bodyError }), ...(fileError === undefined ? {} : { fileError }) };
  } catch (error) {
    if (typeof error === 'string' && unavailable(error)) throw new BodyToFileUnavailable();
    throw error;
  } finally {
    for (const [, callback] of registered) callback.drop();
  }
}

class HostBody implements HostFetchResponse {
  readonly status: number;
  readonly statusText: string;
  readonly url: string;
  readonly headers: ReadonlyArray<readonly [string, string]>;
  readonly ok: boolean;
  private readonly rid: number;
  private used = false;
  private over = false;

  constructor(
    head: HostHead,
    private readonly signal: AbortSignal | undefined,
    /** The host has taken the body already. */
    taken = false,
  ) {
    this.used = this.over = taken;
    this.rid = head.rid;
    this.status = head.status;
    this.statusText = head.statusText;
    this.url = head.url;
    this.headers = head.headers;
    this.ok = head.status >= 200 && head.status <= 299;
    // The head may have crossed an abort on its way.
    if (signal?.aborted) void this.cancel();
  }

  header(name: string): string | undefined {
    const wanted = name.toLowerCase();
    return this.headers.find(([key]) => key.toLowerCase() === wanted)?.[1];
  }

  async *chunks(): AsyncGenerator<Uint8Array, void, undefined> {
    if (this.used) throw new TypeError('The body has been read already');
    this.used = true;
    const signal = this.signal;
    const onAbort = () => void this.cancel();
    signal?.addEventListener('abort', onAbort, { once: true });
    try {
      for (;;) {
        if (signal?.aborted) throw abortError();
        let bytes: Uint8Array;
        try {
          bytes = asBytes(await invokeHost<unknown>('plugin:http|fetch_read_body', { rid: this.rid }));
        } catch (error) {
          this.over = true;
          throw signal?.aborted ? abortError() : error;
        }
        // The last byte says whether the body has ended (1) or a chunk comes before it (0). An
        // answer without it is no proof that the body is complete.
        if (bytes.length === 0) {
          this.over = true;
          throw new TypeError('The host ended a body read without its end flag');
        }
        if (bytes[bytes.length - 1] === 1) {
          this.over = true;
          return;
        }
        yield bytes.subarray(0, bytes.length - 1);
      }
    } finally {
      signal?.removeEventListener('abort', onAbort);
      if (!this.over) await this.cancel();
    }
  }

  async writeToFile(path: string, onProgress?: (bytes: number) => void, completion: FileCompletion = {}): Promise<number> {
    if (this.used) throw new TypeError('The body has been read already');
    const signal = this.signal;
    if (signal?.aborted) throw abortError();
    const onAbort = () => void this.cancel();
    signal?.addEventListener('abort', onAbort, { once: true });
    const progress = onProgress ? hostCallback<number>(onProgress) : undefined;
    const received = completion.onReceived ? hostCallback<number>(completion.onReceived) : undefined;
    try {
      const bytes = await invokeHost<number>(TO_FILE, {
        rid: this.rid,
        path,
        options: { baseDir: APP_DATA_DIRECTORY },
        ...(progress ? { onProgress: progress.id } : {}),
        ...(completion.expectedBytes === undefined ? {} : { expectedBytes: completion.expectedBytes }),
        ...(completion.renameTo === undefined ? {} : { renameTo: completion.renameTo }),
        ...(received ? { onReceived: received.id } : {}),
      });
      this.used = this.over = true;
      return bytes;
    } catch (error) {
      const text = typeof error === 'string' ? error : '';
      if (unavailable(text)) throw new BodyToFileUnavailable();
      if (!leftUnread(text)) this.used = this.over = true;
      throw signal?.aborted ? abortError() : error;
    } finally {
      progress?.drop();
      received?.drop();
      signal?.removeEventListener('abort', onAbort);
    }
  }

  async arrayBuffer(): Promise<ArrayBuffer> {
    const parts: Uint8Array[] = [];
    for await (const chunk of this.chunks()) parts.push(chunk);
    return concat(parts).buffer;
  }

  async text(): Promise<string> {
    return new TextDecoder().decode(await this.arrayBuffer());
  }

  async cancel(): Promise<void> {
    if (this.over) return;
    this.over = true;
    await invokeHost('plugin:http|fetch_cancel_body', { rid: this.rid }).catch(ignore);
  }
}
