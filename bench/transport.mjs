// Bridge transport: small-call throughput, the cost of 1 MiB each way, and a large download
// through the HTTP and file commands from the page, against curl fetching the same URL from the
// same server in the same run. The call figures are measured twice: on the direct channel of the
// web process extension, and on a copy of the program without it (script messages, and requests
// to the own scheme for bytes).
//
// Usage (under a display, e.g. from bench/transport.sh): [ROUNDS=3] node bench/transport.mjs [MiB]
import { execFile } from 'node:child_process';
import { stat, rm } from 'node:fs/promises';
import os from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { startHost, startHostWithoutExtension, inPage } from '../testing/e2e/harness.mjs';
import { startTestServer } from '../testing/servers/test-https-server.mjs';

const run = promisify(execFile);
const mib = Number(process.argv[2] ?? 200);
const bytes = mib * 1024 * 1024;
const calls = 10_000;
const rounds = Number(process.env.ROUNDS ?? 3);

const server = await startTestServer();
const url = `https://files.tamorlink.test:${server.port}/bytes/${bytes}`;
// Small calls, small byte calls and 1 MiB into the host, on one program.
async function callFigures(app) {
  // Sequential small calls; a first round lets the page finish starting and the JIT warm up.
  const small = await inPage(app.driver, `
    const invoke = window.__HOST_INTERNALS__.invoke;
    for (let i = 0; i < ${calls / 5}; i++) await invoke('plugin:app|version');
    const t0 = performance.now();
    for (let i = 0; i < ${calls}; i++) await invoke('plugin:app|version');
    return (performance.now() - t0) / 1000;`);

  // 1 MiB into the host: as numbers in a message, and on the byte path (fs|write, so the
  // figure includes writing 1 MiB to the page cache). Small byte calls: 1 byte each.
  const perMiB = await inPage(app.driver, `
    const invoke = window.__HOST_INTERNALS__.invoke;
    await invoke('plugin:fs|mkdir', { path: 'data', options: { baseDir: 14, recursive: true } });
    const rid = await invoke('plugin:fs|open', { path: 'data/probe', options: { baseDir: 14, write: true, create: true, truncate: true } });
    const data = new Uint8Array(1 << 20).fill(7);
    let t0 = performance.now();
    for (let i = 0; i < 5; i++) await invoke('plugin:fs|write', { rid, data: Array.from(data) });
    const asNumbers = (performance.now() - t0) / 5;
    for (let i = 0; i < 5; i++) await invoke('plugin:fs|write', { rid, data });
    t0 = performance.now();
    for (let i = 0; i < 50; i++) await invoke('plugin:fs|write', { rid, data });
    const asBody = (performance.now() - t0) / 50;
    const one = new Uint8Array(1);
    t0 = performance.now();
    for (let i = 0; i < ${calls / 5}; i++) await invoke('plugin:fs|write', { rid, data: one });
    const smallBytes = (performance.now() - t0) / 1000;
    await invoke('plugin:resources|close', { rid });
    return { asNumbers, asBody, smallBytes };`);
  return { callsPerSecond: Math.round(calls / small), byteCallsPerSecond: Math.round(calls / 5 / perMiB.smallBytes), ...perMiB };
}

const slowApp = await startHostWithoutExtension({ name: 'bench-transport-slow' });
let slow;
try {
  slow = await callFigures(slowApp);
} finally {
  await slowApp.stop();
}

const app = await startHost({ name: 'bench-transport' });
try {
  const fast = await callFigures(app);

  // The download: fetch, stream the body chunk by chunk into a file in data/. The time spent
  // waiting for each kind of call gives the cost per MiB of each direction under load (the host
  // reads ahead, so a body chunk is mostly waiting when asked for). Rounds alternate with curl;
  // the medians count.
  const downloadOnce = (name) => inPage(app.driver, `
    const invoke = window.__HOST_INTERNALS__.invoke;
    const t0 = performance.now();
    const rid = await invoke('plugin:http|fetch', { clientConfig: { method: 'GET', url: ${JSON.stringify(url)}, headers: [], data: null } });
    const response = await invoke('plugin:http|fetch_send', { rid });
    const file = await invoke('plugin:fs|open', { path: 'data/${name}', options: { baseDir: 14, write: true, createNew: true } });
    let total = 0, readMs = 0, writeMs = 0;
    for (;;) {
      const t1 = performance.now();
      const chunk = new Uint8Array(await invoke('plugin:http|fetch_read_body', { rid: response.rid }));
      const t2 = performance.now();
      readMs += t2 - t1;
      if (chunk.length === 1 && chunk[0] === 1) break;
      const body = chunk.subarray(0, chunk.length - 1);
      total += body.length;
      await invoke('plugin:fs|write', { rid: file, data: body });
      writeMs += performance.now() - t2;
    }
    await invoke('plugin:resources|close', { rid: file });
    const mib = total / (1 << 20);
    return { seconds: (performance.now() - t0) / 1000, total, status: response.status, outMs: readMs / mib, inMs: writeMs / mib };`);
  const curlOnce = async () => {
    const curlOut = join(app.dirs.root, 'curl.out');
    const t0 = process.hrtime.bigint();
    await run('curl', ['-sS', '--fail', '-o', curlOut, url]);
    const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
    await rm(curlOut, { force: true });
    return seconds;
  };
  const downloads = [];
  const curls = [];
  for (let round = 0; round < rounds; round++) {
    const name = `download-${round}`;
    const download = await downloadOnce(name);
    if (download.thrown || download.total !== bytes) throw new Error(`download failed: ${JSON.stringify(download)}`);
    const written = await stat(join(app.dirs.appData, 'data', name));
    if (written.size !== bytes) throw new Error(`file holds ${written.size} bytes, expected ${bytes}`);
    await rm(join(app.dirs.appData, 'data', name));
    downloads.push(download);
    curls.push(await curlOnce());
  }
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const download = {
    seconds: median(downloads.map((d) => d.seconds)),
    outMs: median(downloads.map((d) => d.outMs)),
    inMs: median(downloads.map((d) => d.inMs)),
  };
  const curlSeconds = median(curls);

  const rate = (s) => (mib / s).toFixed(1);
  const row = (name, a, b, digits = 0) =>
    console.log(`${name.padEnd(34)} ${a.toFixed(digits).padStart(14)} ${b.toFixed(digits).padStart(14)} ${(a / b).toFixed(2).padStart(10)}`);
  console.log(`calls (${os.cpus().length} cores)                       direct channel   without it     direct/without`);
  row('small calls per second', fast.callsPerSecond, slow.callsPerSecond);
  row('small byte calls per second', fast.byteCallsPerSecond, slow.byteCallsPerSecond);
  row('1 MiB into the host, bytes (ms)', fast.asBody, slow.asBody, 2);
  row('1 MiB into the host, numbers (ms)', fast.asNumbers, slow.asNumbers, 1);
  console.log(`per MiB during the download: ${download.outMs.toFixed(2)} ms out of the host (fetch_read_body), ${download.inMs.toFixed(2)} ms into the host (fs|write)`);
  console.log(`download of ${mib} MiB, median of ${rounds}   tamorlink   curl -o   tamorlink/curl`);
  console.log(`seconds                                ${download.seconds.toFixed(2).padStart(9)} ${curlSeconds.toFixed(2).padStart(9)} ${(download.seconds / curlSeconds).toFixed(2).padStart(16)}`);
  console.log(`MiB/s                                  ${rate(download.seconds).padStart(9)} ${rate(curlSeconds).padStart(9)}`);
  console.log(JSON.stringify({ cores: os.cpus().length, load: os.loadavg()[0],
    calls_per_second: { direct: fast.callsPerSecond, without: slow.callsPerSecond, target: 10000, ratio_to_target: fast.callsPerSecond / 10000 },
    byte_calls_per_second: { direct: fast.byteCallsPerSecond, without: slow.byteCallsPerSecond, target: 5000, ratio_to_target: fast.byteCallsPerSecond / 5000 },
    mib_ms_in: { direct: fast.asBody, without: slow.asBody }, mib_ms_numbers: { direct: fast.asNumbers, without: slow.asNumbers },
    download_mib_ms: { out: download.outMs, in: download.inMs },
    download_s: { tamorlink: download.seconds, curl: curlSeconds, ratio: download.seconds / curlSeconds } }));
} finally {
  await app.stop();
  await server.close();
}
