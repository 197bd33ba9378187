import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { FAKE_APP_DATA, FakeHost, type HostArgs } from '../../testing/fake-host';
import type { FakeHttpReply } from '../../testing/fake-http';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { FileStorageService } from './file-storage.service';
import { FileTransferService } from './file-transfer.service';

const URL =
  'https://sync.tamor-sync.test/capsules/syncmanager/backend/clientsync/downloadFile?syncDeviceIdCode=D1&syncSecret=s3cret&uuid=u1';
const TARGET = 'data/abc';
const bytes = (n: number, seed = 1) => Uint8Array.from({ length: n }, (_, i) => (i * 7 + seed) % 256);
const INCOMPLETE = 'Download ended before the expected content length was received.';

let host: FakeHost;
let logger: RecordingLogger;
let transfer: FileTransferService;
beforeEach(() => {
  host = FakeHost.install();
  host.files.createRoot();
  logger = new RecordingLogger();
  TestBed.configureTestingModule({ providers: [provideRecordingLogger(logger)] });
  transfer = TestBed.inject(FileTransferService);
});
afterEach(() => host.uninstall());

async function outcome(promise: Promise<unknown>): Promise<{ ok: true } | { ok: false; error: unknown }> {
  try {
    await promise;
    return { ok: true };
  } catch (error) {
    return { ok: false, error };
  }
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

const TO_FILE = 'plugin:http|fetch_read_body_to_file';

// Both ways a body reaches its file: written by the host, and, where the host has no such
// transfer, read into the page and written back chunk by chunk.
describe.each([
  { way: 'written by the host', hostWrites: true },
  { way: 'in chunks through the page', hostWrites: false },
])('a streamed download $way', ({ hostWrites }) => {
  beforeEach(() => {
    if (!hostWrites) host.deny(TO_FILE);
  });

  it.each<{ name: string; reply: FakeHttpReply; ok: boolean; text?: string; fields: Record<string, unknown>; stored?: number; size?: number }>([
    {
      name: 'an HTML page with status 200 for a document of known size',
      reply: { headers: [['content-type', 'text/html'], ['content-length', '27']], body: '<html>Please log in.</html>' },
      size: 1000,
      ok: false,
      text: INCOMPLETE,
      fields: { phase: 'validate', outcome: 'error', statusCode: 200, expectedBytes: 1000 },
    },
    {
      name: 'a truncated body without length for a document of known size',
      reply: { body: bytes(600) },
      size: 1000,
      ok: false,
      text: INCOMPLETE,
      fields: { phase: 'validate', outcome: 'error', expectedBytes: 1000 },
    },
    {
      name: 'an encoded body of another size than the document',
      reply: { headers: [['content-encoding', 'gzip']], body: bytes(90) },
      size: 100,
      ok: false,
      text: INCOMPLETE,
      fields: { phase: 'validate', outcome: 'error', expectedBytes: 100 },
    },
    {
      name: 'a bodiless status for a document of known size',
      reply: { status: 204 },
      size: 10,
      ok: false,
      text: INCOMPLETE,
      fields: { phase: 'validate', outcome: 'error', statusCode: 204 },
    },
    {
      name: 'a body of the document size',
      reply: { headers: [['content-encoding', 'gzip']], chunks: [bytes(60), bytes(40)] },
      size: 100,
      ok: true,
      fields: { outcome: 'success', bytesTransferred: 100, expectedBytes: 100 },
      stored: 100,
    },
    {
      name: 'a size of zero, which is no size',
      reply: { body: bytes(30) },
      size: 0,
      ok: true,
      fields: { outcome: 'success', bytesTransferred: 30 },
      stored: 30,
    },
    {
      name: 'a body shorter than its length',
      reply: { headers: [['content-length', '100']], body: bytes(90) },
      ok: false,
      text: INCOMPLETE,
      fields: { phase: 'validate', outcome: 'error', statusCode: 200, bytesTransferred: 90, expectedBytes: 100 },
    },
    {
      name: 'a body longer than its length',
      reply: { headers: [['content-length', '10']], chunks: [bytes(8), bytes(8)] },
      ok: false,
      text: INCOMPLETE,
      fields: { phase: 'validate', outcome: 'error', bytesTransferred: 16, expectedBytes: 10 },
    },
    {
      name: 'an encoded body, whose length is not compared',
      reply: { headers: [['content-length', '100'], ['content-encoding', 'gzip']], body: bytes(90) },
      ok: true,
      fields: { phase: 'write', outcome: 'success', bytesTransferred: 90, expectedBytes: 100 },
      stored: 90,
    },
    {
      name: 'a length that is no number',
      reply: { headers: [['content-length', 'abc']], body: bytes(30) },
      ok: true,
      fields: { outcome: 'success', bytesTransferred: 30 },
      stored: 30,
    },
    {
      name: 'a negative length',
      reply: { headers: [['content-length', '-1']], chunks: [bytes(3), bytes(4)] },
      ok: true,
      fields: { outcome: 'success', bytesTransferred: 7 },
      stored: 7,
    },
    {
      name: 'an exact length in several chunks',
      reply: { headers: [['content-length', '12']], chunks: [bytes(5), bytes(7)] },
      ok: true,
      fields: { outcome: 'success', bytesTransferred: 12, expectedBytes: 12, statusCode: 200 },
      stored: 12,
    },
    {
      name: 'a status without body',
      reply: { status: 204 },
      ok: true,
      fields: { outcome: 'success', statusCode: 204, bytesTransferred: 0 },
      stored: 0,
    },
    {
      name: 'a 404',
      reply: { status: 404, body: 'not here' },
      ok: false,
      text: 'Download failed for URL "https://sync.tamor-sync.test/capsules/syncmanager/backend/clientsync/downloadFile?syncDeviceIdCode=D1&syncSecret=[redacted]&uuid=u1" with status 404',
      fields: { phase: 'transfer', outcome: 'http_error', statusCode: 404, bytesTransferred: 0 },
    },
    {
      name: 'a 500',
      reply: { status: 500 },
      ok: false,
      text: 'with status 500',
      fields: { phase: 'transfer', outcome: 'http_error', statusCode: 500 },
    },
    {
      name: 'a host failure before any answer',
      reply: { fail: 'Could not connect to server' },
      ok: false,
      text: 'Could not connect to server',
      fields: { phase: 'transfer', outcome: 'network_error', statusCode: 0 },
    },
    {
      name: 'a reset inside the body',
      reply: { headers: [['content-length', '100']], chunks: [bytes(40)], failBody: 'Recv failure: Connection reset by peer' },
      ok: false,
      text: INCOMPLETE,
      fields: { phase: 'validate', outcome: 'error', bytesTransferred: 40, expectedBytes: 100 },
    },
  ])('$name', async ({ reply, ok, text, fields, stored, size }) => {
    host.http.reply(reply);
    const result = await outcome(transfer.downloadFile(URL, TARGET, undefined, undefined, undefined, size));

    expect(result.ok).toBe(ok);
    if (!result.ok) expect(messageOf(result.error)).toContain(text);
    if (!result.ok) expect(messageOf(result.error)).not.toContain('s3cret');
    expect(host.files.list()).toEqual(stored === undefined ? (fields['phase'] === 'transfer' ? [] : ['data/']) : ['data/', TARGET]);
    if (stored !== undefined) expect(host.files.readBytes(TARGET)?.length).toBe(stored);
    expect(logger.http).toHaveLength(1);
    expect(logger.http[0]).toMatchObject({ context: 'FileTransferService', fields: { method: 'GET', transport: 'desktop', ...fields } });
    expect(JSON.stringify(logger.http[0].fields)).not.toContain('s3cret');
    expect(host.openFiles.size).toBe(0);
    expect(host.http.openResources()).toEqual([]);
    // Written by the host, no byte comes through the page.
    if (hostWrites) expect(host.callsOf('plugin:fs|write')).toEqual([]);
  });
});

describe('a streamed download in chunks through the page', () => {
  beforeEach(() => host.deny(TO_FILE));

  it('fails a body that ends without its end flag, leaving nothing', async () => {
    host.http.reply({ headers: [['content-length', '10']], chunks: [bytes(4)] });
    let reads = 0;
    host.reply('plugin:http|fetch_read_body', (_args: HostArgs, builtIn: () => Promise<unknown>) => (++reads === 2 ? new ArrayBuffer(0) : builtIn()));
    const result = await outcome(transfer.downloadFile(URL, TARGET));
    expect(result).toMatchObject({ ok: false, error: { message: INCOMPLETE } });
    expect(logger.http[0].fields).toMatchObject({ phase: 'validate', outcome: 'error', bytesTransferred: 4 });
    expect(host.files.list()).toEqual(['data/']);
  });

  it.each([
    { name: 'a write that reports no progress', written: () => 0, text: 'Download file write made no valid progress.' },
    { name: 'a write that reports more than it was given', written: (n: number) => n + 1, text: 'Download file write made no valid progress.' },
    {
      name: 'a full disk',
      written: () => {
        throw 'failed to write to file with error: No space left on device';
      },
      text: 'failed to write to file with error: No space left on device',
    },
  ])('fails $name in the write phase with one record', async ({ written, text }) => {
    host.http.reply({ body: bytes(10) });
    host.reply('plugin:fs|write', (args: HostArgs) => written((args['data'] as Uint8Array).length));
    const result = await outcome(transfer.downloadFile(URL, TARGET));
    expect(result.ok).toBe(false);
    expect(result.ok ? '' : messageOf(result.error)).toBe(text);
    expect(logger.http).toHaveLength(1);
    expect(logger.http[0].fields).toMatchObject({ phase: 'write', outcome: 'error' });
    expect(host.files.list()).toEqual(['data/']);
    // The chunk read ahead is abandoned with the rest of the body.
    await expect.poll(() => host.http.openResources()).toEqual([]);
    expect(host.openFiles.size).toBe(0);
  });

  it('fails when the temporary name is taken, and leaves the other file alone', async () => {
    host.http.reply({ body: bytes(10) });
    host.reply('plugin:fs|open', (args: HostArgs) => {
      host.files.writeFile(String(args['path']), 'somebody else');
      throw `failed to open file at path: ${String(args['path'])} with error: File exists`;
    });
    const result = await outcome(transfer.downloadFile(URL, TARGET));
    expect(result.ok).toBe(false);
    expect(logger.http[0].fields).toMatchObject({ phase: 'write', outcome: 'error' });
    const [left] = host.files.list().filter((path) => path.endsWith('.download'));
    expect(left).toMatch(/^data\/abc\.[0-9a-f-]{36}\.download$/);
    expect(host.files.readFile(left)).toBe('somebody else');
    expect(host.callsOf('plugin:fs|open')[0]).toMatchObject({ options: { baseDir: 14, write: true, createNew: true } });
  });

  it('writes what a short write left over, and awaits each progress report before the next write', async () => {
    host.http.reply({ headers: [['content-length', '10']], chunks: [bytes(6, 1), bytes(4, 9)] });
    host.reply('plugin:fs|write', (args: HostArgs, builtIn: () => Promise<unknown>) => {
      args['data'] = (args['data'] as Uint8Array).subarray(0, 4);
      return builtIn();
    });
    const seen: [number, number | undefined, number][] = [];
    let release: () => void = () => undefined;
    const download = transfer.downloadFile(URL, TARGET, (done, expected) => {
      seen.push([done, expected, host.callsOf('plugin:fs|write').length]);
      return new Promise<void>((resolve) => (release = resolve));
    });
    for (let writes = 1; writes <= 3; writes++) {
      await expect.poll(() => seen.length).toBe(writes);
      await new Promise((resolve) => setTimeout(resolve, 5));
      expect(host.callsOf('plugin:fs|write')).toHaveLength(writes);
      release();
    }
    await download;
    expect(seen).toEqual([
      [4, 10, 1],
      [6, 10, 2],
      [10, 10, 3],
    ]);
    expect(host.files.readBytes(TARGET)).toEqual(Uint8Array.from([...bytes(6, 1), ...bytes(4, 9)]));
    // The chunks reached the host as bytes, so they took the byte path.
    expect(host.calls.filter((call) => call.command === 'plugin:fs|write').every((call) => call.args['data'] instanceof Uint8Array)).toBe(true);
  });
});

describe('a download the host writes into its file', () => {
  it('hands on progress in order with the exact total last, and makes one host call', async () => {
    host.files.mkdir('data');
    host.http.reply({ headers: [['content-length', '12']], chunks: [bytes(5, 1), bytes(4, 2), bytes(3, 3)] });
    const seen: [number, number | undefined][] = [];
    const received: (Uint8Array | undefined)[] = [];
    await transfer.downloadFile(
      URL,
      TARGET,
      async (done, expected) => {
        await new Promise((resolve) => setTimeout(resolve, 1));
        seen.push([done, expected]);
      },
      {},
      () => received.push(host.files.readBytes(TARGET)),
    );
    // Told once, when the body was whole but not yet in place.
    expect(received).toEqual([undefined]);
    expect(seen).toEqual([
      [5, 12],
      [9, 12],
      [12, 12],
    ]);
    expect(host.files.readBytes(TARGET)).toEqual(Uint8Array.from([...bytes(5, 1), ...bytes(4, 2), ...bytes(3, 3)]));
    expect(host.calls.map((call) => call.command)).toEqual(['plugin:http|fetch']);
    expect(host.callsOf('plugin:http|fetch')[0]).toMatchObject({
      send: true,
      intoFile: { path: expect.stringMatching(/^data\/abc\.[0-9a-f-]{36}\.download$/), options: { baseDir: 14 }, renameTo: TARGET },
    });
    expect(host.files.list().filter((path) => path.endsWith('.download'))).toEqual([]);
    expect(logger.http[0].fields).toMatchObject({ outcome: 'success', bytesTransferred: 12, expectedBytes: 12 });
  });

  it('makes the folder when the file cannot be created, then tries once more', async () => {
    host.http.reply({ body: bytes(10) });
    await transfer.downloadFile(URL, 'data/sub/abc');
    expect(host.files.readBytes('data/sub/abc')).toEqual(bytes(10));
    expect(host.calls.map((call) => call.command).slice(1)).toEqual([TO_FILE, 'plugin:path|dirname', 'plugin:fs|mkdir', TO_FILE]);
  });

  it.each([
    {
      name: 'the temporary name is taken',
      prepare: () =>
        host.fail(TO_FILE, '', (args) => {
          host.files.writeFile(String(args['path']), 'somebody else');
          return false;
        }),
      text: 'with error: File exists',
      left: 'somebody else',
    },
    {
      name: 'the disk is full',
      // The host gives up the body with the file.
      prepare: () =>
        host.reply(TO_FILE, (args: HostArgs) => {
          void host.http.handlers['plugin:http|fetch_cancel_body']({ rid: args['rid'] });
          throw 'failed to write to file with error: No space left on device';
        }),
      text: 'No space left on device',
    },
    { name: 'the path is refused', prepare: () => host.fail(TO_FILE, `forbidden path: ${FAKE_APP_DATA}/data/x`), text: 'forbidden path: ' },
    {
      name: 'the complete file cannot take its name',
      prepare: () =>
        host.reply(TO_FILE, (args: HostArgs) => {
          void host.http.handlers['plugin:http|fetch_cancel_body']({ rid: args['rid'] });
          throw `failed to rename old path: ${String(args['path'])} to new path: ${String(args['renameTo'])} with error: Permission denied`;
        }),
      text: 'Permission denied',
    },
  ])('fails in the write phase with the host text when $name', async ({ prepare, text, left }) => {
    host.http.reply({ body: bytes(10) });
    prepare();
    const result = await outcome(transfer.downloadFile(URL, TARGET));
    expect(result.ok ? '' : messageOf(result.error)).toContain(text);
    expect(logger.http[0].fields).toMatchObject({ phase: 'write', outcome: 'error' });
    const downloads = host.files.list().filter((path) => path.endsWith('.download'));
    expect(downloads.map((path) => host.files.readFile(path))).toEqual(left === undefined ? [] : [left]);
    expect(host.files.readBytes(TARGET)).toBeUndefined();
    // The body the host never took is abandoned.
    expect(host.http.openResources()).toEqual([]);
  });

  it.each(['Command plugin:http|fetch_read_body_to_file not found', 'Command plugin:http|fetch_read_body_to_file not allowed by ACL'])(
    'falls back to chunks when the host answers "%s", and asks no more',
    async (answer) => {
      host.fail(TO_FILE, answer);
      for (const [n, target] of [[10, 'data/a'], [20, 'data/b']] as const) {
        host.http.reply({ body: bytes(n) });
        await transfer.downloadFile(URL, target);
        expect(host.files.readBytes(target)).toEqual(bytes(n));
      }
      expect(host.callsOf('plugin:http|fetch').filter((args) => args['intoFile'] !== undefined)).toHaveLength(1);
      expect(host.callsOf(TO_FILE)).toHaveLength(0);
      expect(host.callsOf('plugin:fs|write')).toHaveLength(2);
    },
  );
});

describe('the application data files', () => {
  it('reads through the webview from the asset URL, refusing a failed read', async () => {
    const storage = TestBed.inject(FileStorageService);
    const requested: string[] = [];
    const realFetch = globalThis.fetch;
    globalThis.fetch = (async (input: string) => {
      requested.push(input);
      return input.includes('missing') ? new Response('', { status: 404 }) : new Response('Grüße');
    }) as typeof fetch;
    try {
      await expect(storage.readFile('data/abc', 'utf-8')).resolves.toBe('Grüße');
      await expect((await storage.readFile('data/abc')).size).toBe(7);
      await expect(storage.readFile('data/missing', 'utf-8')).rejects.toThrow('Failed to read file "data/missing" with status 404');
      await expect(storage.readFile('../etc/passwd', 'utf-8')).rejects.toThrow();
    } finally {
      globalThis.fetch = realFetch;
    }
    expect(requested[0]).toBe(`asset://localhost/${encodeURIComponent('/home/crew/.local/share/de.tamor.TamorLink/data/abc')}`);
    expect(requested).toHaveLength(3);
  });

  it('deletes files but refuses folders', async () => {
    const storage = TestBed.inject(FileStorageService);
    host.files.writeFile('data/abc', 'x').mkdir('data/sub');
    await storage.deleteFile('data/abc');
    await expect(storage.deleteFile('data/sub')).rejects.toThrow('Deleting directories through deleteFile is not supported.');
    expect(host.files.list()).toEqual(['data/', 'data/sub/']);
    await expect(storage.fileExists('data/sub')).resolves.toBe(false);
  });
});
