import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { FakeHost } from '../../testing/fake-host';
import { hostFetch } from './host-fetch';

let host: FakeHost;
beforeEach(() => (host = FakeHost.install()));
afterEach(() => host.uninstall());

const URL = 'https://files.tamorlink.test/clientsync/downloadFile?uuid=u1';

/** Waits until the fake host has taken the request's send, so it is on its way. */
async function sent(count = 1): Promise<void> {
  while (host.http.requests.length < count) await new Promise((resolve) => setTimeout(resolve, 0));
}

describe('hostFetch', () => {
  it('hands method, header pairs and the body as bytes to the host', async () => {
    host.http.reply({ status: 201, statusText: 'Created', headers: [['content-type', 'text/plain']], body: 'made' });

    const response = await hostFetch(URL, {
      method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded', sessionid: 's-1' },
      body: 'a=%C3%A4',
    });

    expect(host.callsOf('plugin:http|fetch')).toEqual([
      {
        clientConfig: {
          method: 'POST',
          url: URL,
          headers: [
            ['Content-Type', 'application/x-www-form-urlencoded'],
            ['sessionid', 's-1'],
          ],
          data: [...new TextEncoder().encode('a=%C3%A4')],
        },
        // Nothing could cancel it before the head: built and sent in one call.
        send: true,
      },
    ]);
    expect(host.callsOf('plugin:http|fetch_send')).toEqual([]);
    expect([response.status, response.statusText, response.ok, response.header('Content-Type')]).toEqual([
      201,
      'Created',
      true,
      'text/plain',
    ]);
    await expect(response.text()).resolves.toBe('made');
    expect(host.http.openResources()).toEqual([]);
  });

  it.each([
    { body: undefined, data: null },
    { body: new Uint8Array([0, 255]), data: [0, 255] },
    { body: new Uint8Array([7, 8, 9]).buffer, data: [7, 8, 9] },
  ])('sends $data for the body $body', async ({ body, data }) => {
    host.http.reply({ body: '' });
    await hostFetch(URL, { body });
    expect((host.callsOf('plugin:http|fetch')[0]!['clientConfig'] as { data: unknown }).data).toEqual(data);
  });

  it('reads a body of several chunks up to the end flag, in order', async () => {
    host.http.reply({ chunks: ['ab', new Uint8Array([0x63, 0xc3]), new Uint8Array([0xa4])] });

    const response = await hostFetch(URL);
    const seen: number[][] = [];
    for await (const chunk of response.chunks()) seen.push([...chunk]);

    expect(seen).toEqual([[0x61, 0x62], [0x63, 0xc3], [0xa4]]);
    expect(host.callsOf('plugin:http|fetch_read_body')).toHaveLength(4);
  });

  it.each([
    { status: 199, ok: false },
    { status: 200, ok: true },
    { status: 299, ok: true },
    { status: 304, ok: false },
    { status: 500, ok: false },
  ])('status $status is ok: $ok', async ({ status, ok }) => {
    host.http.reply({ status });
    expect((await hostFetch(URL)).ok).toBe(ok);
  });

  it.each([
    { name: 'the scope', url: 'https://example.org/x', reply: {}, text: 'url not allowed on the configured scope: https://example.org/x' },
    { name: 'the network', url: URL, reply: { fail: 'Could not resolve host: files.tamorlink.test' }, text: 'Could not resolve host: files.tamorlink.test' },
  ])('fails with the text of $name unchanged', async ({ url, reply, text }) => {
    host.http.reply(reply);
    await expect(hostFetch(url)).rejects.toBe(text);
  });

  it('fails a body read with the host text and leaves nothing open', async () => {
    host.http.reply({ chunks: ['a'], failBody: 'Operation too slow. Less than 1 bytes/sec transferred the last 60 seconds' });
    const response = await hostFetch(URL);

    await expect(response.text()).rejects.toBe('Operation too slow. Less than 1 bytes/sec transferred the last 60 seconds');
    expect(host.callsOf('plugin:http|fetch_cancel_body')).toEqual([]);
    expect(host.http.openResources()).toEqual([]);
  });
});

describe('abandoning a request', () => {
  it('never reaches the host when aborted beforehand', async () => {
    const abort = new AbortController();
    abort.abort();

    await expect(hostFetch(URL, { signal: abort.signal })).rejects.toMatchObject({ name: 'AbortError' });
    expect(host.calls).toEqual([]);
  });

  it('cancels a request that waits for its answer', async () => {
    host.http.reply({ hang: 'head' });
    const abort = new AbortController();
    const fetching = hostFetch(URL, { signal: abort.signal });
    await sent();

    abort.abort();

    await expect(fetching).rejects.toMatchObject({ name: 'AbortError' });
    expect(host.callsOf('plugin:http|fetch_cancel')).toHaveLength(1);
    expect(host.http.openResources()).toEqual([]);
  });

  it('cancels a body that is being read', async () => {
    host.http.reply({ chunks: ['first'], hang: 'body' });
    const abort = new AbortController();
    const response = await hostFetch(URL, { signal: abort.signal });
    const chunks = response.chunks();
    expect(new TextDecoder().decode((await chunks.next()).value as Uint8Array)).toBe('first');
    const waiting = chunks.next();

    abort.abort();

    await expect(waiting).rejects.toMatchObject({ name: 'AbortError' });
    expect(host.callsOf('plugin:http|fetch_cancel_body')).toHaveLength(1);
    expect(host.http.openResources()).toEqual([]);
  });

  it('drops the rest of a body whose reader stops early', async () => {
    host.http.reply({ chunks: ['1', '2', '3'] });
    const response = await hostFetch(URL);

    for await (const chunk of response.chunks()) {
      expect(new TextDecoder().decode(chunk)).toBe('1');
      break;
    }

    expect(host.callsOf('plugin:http|fetch_cancel_body')).toHaveLength(1);
    expect(host.http.openResources()).toEqual([]);
  });

  it('reads a body once only', async () => {
    host.http.reply({ body: 'x' });
    const response = await hostFetch(URL);
    await response.text();
    await expect(response.text()).rejects.toThrow(/read already/);
  });
});
