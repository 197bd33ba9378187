// The document store against curl: the same generated documents from the same sync fake, eight at a
// time. The program goes through its page seam (`downloadFileFrom`: streamed, checked for
// completeness, renamed, booked in the ownership database); curl writes the same files into a
// fresh folder on the same file system and then pays a `sync`, as the program's files are made
// durable before they take their names. Rounds alternate; the store and the database are cleared
// between them, untimed.
//
// Usage (under a display, e.g. from bench/documents.sh): [ROUNDS=3] node bench/documents.mjs [N] [MiB]
import { execFile } from 'node:child_process';
import { mkdir, readdir, rm, stat, writeFile } from 'node:fs/promises';
import { cpus } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { documentSeam } from '../testing/e2e/document-seam.mjs';
import { startHost } from '../testing/e2e/harness.mjs';
import { installDocuments } from '../testing/sync-fake/actions/documents.mjs';
import { generatedDocuments } from '../testing/sync-fake/documents.mjs';
import { startSyncFake } from '../testing/sync-fake/sync-fake.mjs';

const run = promisify(execFile);
const count = Number(process.argv[2] ?? 200);
const mib = Number(process.argv[3] ?? 400);
const rounds = Number(process.env.ROUNDS ?? 3);
const PARALLEL = 8;
const device = { deviceId: 1, deviceIdCode: 'bench-device', syncSecret: 'bench-secret' };
const profile = { userId: 1, customerId: 1 };

const { manifest, documents } = generatedDocuments({ count, totalBytes: mib * 2 ** 20, seed: 1 });
const fake = await startSyncFake({ data: { documents, devices: [device] }, actions: [installDocuments] });
const items = manifest.files.map((file) => ({
  checksum: file.checksum,
  size: file.size,
  url: `${fake.actionUrl('clientsync/downloadFile')}?syncDeviceIdCode=${device.deviceIdCode}&syncSecret=${device.syncSecret}&uuid=${file.uuid}`,
}));
const totalBytes = items.reduce((sum, item) => sum + item.size, 0);

const app = await startHost({ name: 'bench-documents' });
await app.driver.manage().setTimeouts({ script: 30 * 60_000 });
const seam = (method, ...args) => documentSeam(app, method, ...args);

async function checkFolder(folder) {
  const names = await readdir(folder);
  if (names.length !== items.length) throw new Error(`${folder} holds ${names.length} files, expected ${items.length}`);
  for (const item of items) {
    const { size } = await stat(join(folder, item.checksum));
    if (size !== item.size) throw new Error(`${item.checksum} holds ${size} bytes, expected ${item.size}`);
  }
}

async function programRound() {
  const result = await seam('downloadAll', profile, items.map(({ checksum, url }) => ({ checksum, url })), PARALLEL);
  if (result.thrown || result.failures.length > 0) throw new Error(`download failed: ${JSON.stringify(result.thrown ?? result.failures.slice(0, 3))}`);
  await checkFolder(join(app.dirs.appData, 'data'));
  const rows = await seam('rows');
  if (rows.length !== new Set(items.map((i) => i.checksum)).size) throw new Error(`${rows.length} ownership rows`);
  // Untimed: an empty store and a fresh database for the next round.
  await seam('clearOwnership');
  const removed = await app.invoke('plugin:fs|remove', { path: 'data', options: { baseDir: 14, recursive: true } });
  if (!removed.ok) throw new Error(`could not clear data/: ${removed.error}`);
  return result;
}

async function curlRound(round) {
  const folder = join(app.dirs.root, `curl-${round}`);
  await mkdir(folder);
  const list = join(app.dirs.root, `curl-${round}.list`);
  await writeFile(list, items.map((item) => `url = "${item.url}"\noutput = "${join(folder, item.checksum)}"\n`).join(''));
  const t0 = process.hrtime.bigint();
  await run('curl', ['--parallel', '--parallel-max', String(PARALLEL), '--http1.1', '--fail', '--silent', '--show-error', '--config', list]);
  await run('sync');
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  await checkFolder(folder);
  await rm(folder, { recursive: true });
  await rm(list);
  return ms;
}

try {
  const programs = [];
  const curls = [];
  for (let round = 0; round < rounds; round++) {
    programs.push(await programRound());
    curls.push(await curlRound(round));
  }
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const programMs = median(programs.map((p) => p.totalMs));
  const curlMs = median(curls);
  const perFile = programs.flatMap((p) => p.timings);
  const transferMs = median(perFile.map((t) => t.transferMs));
  const bookingMs = median(perFile.map((t) => t.totalMs - t.transferMs));
  const rate = (ms) => (totalBytes / 2 ** 20 / (ms / 1000)).toFixed(1);

  console.log(`documents: ${items.length} files, ${(totalBytes / 2 ** 20).toFixed(0)} MiB, ${PARALLEL} at a time, median of ${rounds} rounds, ${cpus().length} cores`);
  console.log(`                     tamorlink        curl   tamorlink/curl`);
  console.log(`seconds          ${(programMs / 1000).toFixed(2).padStart(12)} ${(curlMs / 1000).toFixed(2).padStart(11)} ${(programMs / curlMs).toFixed(2).padStart(16)}`);
  console.log(`MiB/s            ${rate(programMs).padStart(12)} ${rate(curlMs).padStart(11)}`);
  console.log(`per file, median: ${transferMs.toFixed(1)} ms transfer, ${bookingMs.toFixed(1)} ms close, rename and booking`);
  console.log(JSON.stringify({
    files: items.length,
    mib: totalBytes / 2 ** 20,
    cores: cpus().length,
    documents_s: { tamorlink: programMs / 1000, curl: curlMs / 1000, ratio: programMs / curlMs },
    per_file_ms: { transfer: transferMs, booking: bookingMs },
  }));
} finally {
  await app.stop();
  await fake.close();
}
