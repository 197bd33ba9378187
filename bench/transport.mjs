// Bridge transport: small-call throughput, and one large download through the HTTP and file
// commands from the page, against curl fetching the same URL from the same server in the same run.
//
// Usage (under a display, e.g. from bench/transport.sh): node bench/transport.mjs [MiB]
import { execFile } from 'node:child_process';
import { stat, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { startHost, inPage } from '../testing/e2e/harness.mjs';
import { startTestServer } from '../testing/servers/test-https-server.mjs';

const run = promisify(execFile);
const mib = Number(process.argv[2] ?? 200);
const bytes = mib * 1024 * 1024;
const calls = 10_000;

const server = await startTestServer();
const url = `https://files.tamorlink.test:${server.port}/bytes/${bytes}`;
const app = await startHost({ name: 'bench-transport' });
try {
  // Sequential small calls over the script-message channel.
  const small = await inPage(app.driver, `
    const invoke = window.__HOST_INTERNALS__.invoke;
    const t0 = performance.now();
    for (let i = 0; i < ${calls}; i++) await invoke('plugin:app|version');
    return (performance.now() - t0) / 1000;`);

  // 1 MiB of bytes each way: as numbers in a message, and as a raw body.
  const perMiB = await inPage(app.driver, `
    const invoke = window.__HOST_INTERNALS__.invoke;
    await invoke('plugin:fs|mkdir', { path: 'data', options: { baseDir: 14, recursive: true } });
    const rid = await invoke('plugin:fs|open', { path: 'data/probe', options: { baseDir: 14, write: true, create: true, truncate: true } });
    const data = new Uint8Array(1 << 20).fill(7);
    let t0 = performance.now();
    for (let i = 0; i < 5; i++) await invoke('plugin:fs|write', { rid, data: Array.from(data) });
    const asNumbers = (performance.now() - t0) / 5;
    t0 = performance.now();
    for (let i = 0; i < 5; i++) await invoke('plugin:fs|write', { rid, data });
    const asBody = (performance.now() - t0) / 5;
    await invoke('plugin:resources|close', { rid });
    return { asNumbers, asBody };`);

  // The download: fetch, stream the body chunk by chunk into a file in data/.
  const download = await inPage(app.driver, `
    const invoke = window.__HOST_INTERNALS__.invoke;
    const t0 = performance.now();
    const rid = await invoke('plugin:http|fetch', { clientConfig: { method: 'GET', url: ${JSON.stringify(url)}, headers: [], data: null } });
    const response = await invoke('plugin:http|fetch_send', { rid });
    const file = await invoke('plugin:fs|open', { path: 'data/download', options: { baseDir: 14, write: true, createNew: true } });
    let total = 0;
    for (;;) {
      const chunk = new Uint8Array(await invoke('plugin:http|fetch_read_body', { rid: response.rid }));
      if (chunk.length === 1 && chunk[0] === 1) break;
      const body = chunk.subarray(0, chunk.length - 1);
      total += body.length;
      await invoke('plugin:fs|write', { rid: file, data: body });
    }
    await invoke('plugin:resources|close', { rid: file });
    return { seconds: (performance.now() - t0) / 1000, total, status: response.status };`);
  if (download.thrown || download.total !== bytes) throw new Error(`download failed: ${JSON.stringify(download)}`);
  const written = await stat(join(app.dirs.appData, 'data', 'download'));
  if (written.size !== bytes) throw new Error(`file holds ${written.size} bytes, expected ${bytes}`);

  const curlOut = join(app.dirs.root, 'curl.out');
  const t0 = process.hrtime.bigint();
  await run('curl', ['-sS', '--fail', '-o', curlOut, url]);
  const curlSeconds = Number(process.hrtime.bigint() - t0) / 1e9;
  await rm(curlOut, { force: true });

  const rate = (s) => (mib / s).toFixed(1);
  console.log(`small calls: ${calls} round trips in ${small.toFixed(2)} s = ${Math.round(calls / small)} per second`);
  console.log(`1 MiB into the host: ${perMiB.asNumbers.toFixed(1)} ms as numbers in a message, ${perMiB.asBody.toFixed(1)} ms as a raw body`);
  console.log(`download of ${mib} MiB       tamorlink   curl -o   tamorlink/curl`);
  console.log(`seconds                  ${download.seconds.toFixed(2).padStart(9)} ${curlSeconds.toFixed(2).padStart(9)} ${(download.seconds / curlSeconds).toFixed(2).padStart(16)}`);
  console.log(`MiB/s                    ${rate(download.seconds).padStart(9)} ${rate(curlSeconds).padStart(9)}`);
  console.log(JSON.stringify({ calls_per_second: Math.round(calls / small), mib_ms_numbers: perMiB.asNumbers, mib_ms_body: perMiB.asBody,
    download_s: { tamorlink: download.seconds, curl: curlSeconds, ratio: download.seconds / curlSeconds } }));
} finally {
  await app.stop();
  await server.close();
}
