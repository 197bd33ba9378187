// The first synchronisation against curl. Each program round is a fresh program on fresh folders:
// registration and login untimed, then the run that the first login starts, timed by the fake from
// its stolen-device check to its finish. Each curl round fetches the manifest and every document of
// the same fake eight at a time into a fresh folder and pays a `sync`, as the program's files are
// made durable before they take their names. The host's command calls, which it counts in test
// runs into the file TAMORLINK_CALL_COUNTS names, are read around the first program round's run
// and printed per document. With BENCH_PROFILE=1, `perf` samples the program's processes (host,
// web and network process) during the first round's run and prints where their CPU time went, by
// process and library and by function.
//
// Usage (under a display, e.g. from bench/sync.sh): [ROUNDS=3] node bench/sync.mjs [N] [MiB]
import { execFile, spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { mkdir, readdir, rm, writeFile } from 'node:fs/promises';
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { inPage, startHost, waitFor } from '../testing/e2e/harness.mjs';
import { registerAndLogIn } from '../testing/e2e/login-steps.mjs';
import { allActions } from '../testing/sync-fake/actions/index.mjs';
import { MANIFEST_PATH } from '../testing/sync-fake/actions/documents.mjs';
import { demoData } from '../testing/sync-fake/demo-data.mjs';
import { generatedDocuments } from '../testing/sync-fake/documents.mjs';
import { startSyncFake } from '../testing/sync-fake/sync-fake.mjs';

const run = promisify(execFile);
const count = Number(process.argv[2] ?? 2000);
const mib = Number(process.argv[3] ?? 500);
const rounds = Number(process.env.ROUNDS ?? 3);
const PARALLEL = 8;

const { manifest, documents } = generatedDocuments({ count, totalBytes: mib * 2 ** 20, seed: 1 });
const data = { ...demoData(), almanacs: [manifest], documents };
data.users[0].identity.options.autoSync = {};
// The login takes a bare host name, so the fake listens on 443 (bench/sync.sh gives it a network of its own).
const fake = await startSyncFake({ data, actions: allActions, port: 443 });
const user = fake.data.users[0];
const totalBytes = manifest.files.reduce((sum, file) => sum + file.size, 0);

// The host's command calls so far, by command (rewritten by the host at most every 200 ms).
const countsFile = join('/tmp', `tamorlink-bench-sync-${process.pid}-calls.json`);
const callCounts = () => {
  try {
    return JSON.parse(readFileSync(countsFile, 'utf8'));
  } catch {
    return {};
  }
};
const minus = (after, before) => Object.fromEntries(Object.entries(after).map(([command, n]) => [command, n - (before[command] ?? 0)]));

/** Arrival times of the fake's requests by name, for the current round. */
let arrivals = new Map();
/** The host's counts and the program's CPU time when the run began. */
let countsAtStart = {};
let cpuAtStart = {};
let hostGroup = 0;
/** The `perf` sampling of the first round, when asked for. */
let profiler;
let profileRound = false;
const profileFile = join('/tmp', `tamorlink-bench-sync-${process.pid}.perf`);
fake.on('request', (request) => {
  if (request.preflight || !request.name) return;
  if (request.name === 'syncregisterng/checkStolen' && !arrivals.has(request.name)) {
    countsAtStart = callCounts();
    cpuAtStart = cpuOf(hostGroup);
    if (profileRound) profiler = startProfiler(hostGroup);
  }
  // Appended in place: a copy per request costs the fake a pass over all of a round's arrivals.
  let times = arrivals.get(request.name);
  if (!times) arrivals.set(request.name, (times = []));
  times.push(performance.now());
});

const profiling = process.env.BENCH_PROFILE === '1';
/** The pids of a process group. */
function groupPids(group) {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .filter((pid) => {
      try {
        const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
        return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[2]) === group;
      } catch {
        return false;
      }
    });
}
function startProfiler(group) {
  const child = spawn('perf', ['record', '-q', '-F', '499', '-g', '-o', profileFile, '-p', groupPids(group).join(',')], { stdio: 'ignore' });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  return { stop: async () => (child.kill('SIGINT'), await exited) };
}
async function printProfile() {
  const report = async (args) => (await run('perf', ['report', '-i', profileFile, '--stdio', '--no-children', '-g', 'none', '--percent-limit', '1.5', ...args], { maxBuffer: 1 << 26 })).stdout;
  const lines = (text) => text.split('\n').filter((line) => line.trim() && !line.startsWith('#'));
  console.log('CPU profile of the first round\'s run (perf, all of the program\'s processes), by process and library:');
  for (const line of lines(await report(['--sort', 'comm,dso']))) console.log(`  ${line.trim()}`);
  console.log('by function:');
  for (const line of lines(await report(['--sort', 'comm,dso,sym'])).slice(0, 30)) console.log(`  ${line.trim()}`);
  await rm(profileFile, { force: true });
}

/** CPU seconds so far of the program's processes by name, and of its web process's software rasteriser threads and main thread. */
function cpuOf(group) {
  const out = {};
  const ticks = (stat) => {
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return { group: Number(fields[2]), name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')), seconds: (Number(fields[11]) + Number(fields[12])) / 100 };
  };
  const add = (key, seconds) => (out[key] = (out[key] ?? 0) + seconds);
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const process = ticks(readFileSync(`/proc/${pid}/stat`, 'utf8'));
      if (process.group !== group) continue;
      add(process.name, process.seconds);
      if (!process.name.startsWith('WebKitWeb')) continue;
      for (const tid of readdirSync(`/proc/${pid}/task`)) {
        const thread = ticks(readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8'));
        if (thread.name.startsWith('llvmpipe')) add('of it llvmpipe', thread.seconds);
        if (tid === pid) add('of it the main thread', thread.seconds);
      }
    } catch {
      /* gone meanwhile */
    }
  }
  return out;
}

async function programRound(counting) {
  arrivals = new Map();
  profileRound = counting && profiling;
  await rm(countsFile, { force: true });
  const app = await startHost({ name: 'bench-sync', env: counting ? { TAMORLINK_CALL_COUNTS: countsFile } : {} });
  hostGroup = app.pid;
  try {
    await registerAndLogIn(app, fake, user);
    await waitFor('the first run to finish', () => (arrivals.get('clientsync/finished') ?? []).length > 0, { alive: app.running, limitMs: 30 * 60_000, stepMs: 20 });
    const ms = arrivals.get('clientsync/finished')[0] - arrivals.get('syncregisterng/checkStolen')[0];
    // What the run does before its first document, which curl does not do.
    const firstDownloadMs = (arrivals.get('clientsync/downloadFile')?.[0] ?? NaN) - arrivals.get('syncregisterng/checkStolen')[0];
    const cpu = minus(cpuOf(hostGroup), cpuAtStart);
    await profiler?.stop();
    profiler = undefined;
    const stored = (await readdir(join(app.dirs.appData, 'data'))).filter((name) => !name.endsWith('.download'));
    if (stored.length !== manifest.files.length) throw new Error(`the program stored ${stored.length} documents, expected ${manifest.files.length}`);
    // The host writes its counts at most every 200 ms.
    if (counting) await new Promise((resolve) => setTimeout(resolve, 600));
    const calls = counting ? minus(callCounts(), countsAtStart) : undefined;
    if (process.env.BENCH_TIMELINE) {
      const t0 = arrivals.get('syncregisterng/checkStolen')[0];
      for (const [name, times] of arrivals) console.log(`  ${name.padEnd(40)} ${times.length} first ${(times[0] - t0).toFixed(0)} last ${(times.at(-1) - t0).toFixed(0)} ms`);
      // The page's own marks of the run's steps, from the mark of its stolen-device check.
      const marks = await inPage(app.driver, `return performance.getEntriesByType('mark').filter((m) => m.name.startsWith('sync:')).map((m) => [m.name.slice(5), m.startTime]);`);
      const m0 = marks.find(([name]) => name === 'check_stolen')?.[1] ?? 0;
      let last = m0;
      for (const [name, at] of marks) {
        console.log(`  page ${name.padEnd(35)} ${(at - m0).toFixed(0).padStart(6)} ms  (+${(at - last).toFixed(0)})`);
        last = at;
      }
    }
    return { ms, firstDownloadMs, calls, cpu };
  } finally {
    await app.stop();
  }
}

async function curlRound(round) {
  const folder = join('/tmp', `tamorlink-bench-sync-${process.pid}-${round}`);
  await mkdir(folder, { recursive: true });
  const list = `${folder}.list`;
  const manifestUrl = fake.url(MANIFEST_PATH.replace(':identifier', manifest.identifier));
  // The device of the last login, whose secret the user holds.
  const device = fake.data.devices.find((candidate) => candidate.syncSecret === user.syncSecret);
  const download = (uuid) => `${fake.actionUrl('clientsync/downloadFile')}?syncDeviceIdCode=${device.deviceIdCode}&syncSecret=${user.syncSecret}&uuid=${uuid}`;
  const lines = [`url = "${manifestUrl}"\noutput = "${join(folder, 'manifest.json')}"\nheader = "Authorization: Bearer ${user.syncSecret}"\n`];
  for (const file of manifest.files) lines.push(`next\nurl = "${download(file.uuid)}"\noutput = "${join(folder, file.checksum)}"\n`);
  await writeFile(list, lines.join(''));
  const t0 = performance.now();
  await run('curl', ['--parallel', '--parallel-max', String(PARALLEL), '--http1.1', '--fail', '--silent', '--show-error', '--config', list], { maxBuffer: 1 << 26 });
  await run('sync');
  const ms = performance.now() - t0;
  const names = await readdir(folder);
  await rm(folder, { recursive: true });
  await rm(list);
  if (names.length !== manifest.files.length + 1) throw new Error(`curl stored ${names.length} files`);
  return ms;
}

try {
  const programs = [];
  const curls = [];
  for (let round = 0; round < rounds; round++) {
    programs.push(await programRound(round === 0));
    curls.push(await curlRound(round));
  }
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const programMs = median(programs.map((p) => p.ms));
  const curlMs = median(curls);
  const rate = (ms) => (totalBytes / 2 ** 20 / (ms / 1000)).toFixed(1);
  const load = loadavg().map((n) => n.toFixed(1)).join(' ');
  console.log(`first synchronisation: ${count} documents, ${(totalBytes / 2 ** 20).toFixed(0)} MiB, ${PARALLEL} at a time, median of ${rounds} rounds, ${cpus().length} cores, load ${load}`);
  console.log(`                     tamorlink        curl   tamorlink/curl`);
  console.log(`seconds          ${(programMs / 1000).toFixed(2).padStart(12)} ${(curlMs / 1000).toFixed(2).padStart(11)} ${(programMs / curlMs).toFixed(2).padStart(16)}`);
  console.log(`MiB/s            ${rate(programMs).padStart(12)} ${rate(curlMs).padStart(11)}`);
  console.log(`rounds (s): tamorlink ${programs.map((p) => (p.ms / 1000).toFixed(2)).join(' ')}; curl ${curls.map((ms) => (ms / 1000).toFixed(2)).join(' ')}`);
  console.log(`first document asked for (ms after the stolen-device check): ${programs.map((p) => p.firstDownloadMs.toFixed(0)).join(' ')}`);
  const calls = programs[0].calls ?? {};
  const perDocument = Object.entries(calls)
    .map(([command, n]) => [command, n / count])
    .filter(([, n]) => n >= 0.05)
    .sort((a, b) => b[1] - a[1]);
  const cpu = Object.entries(programs[0].cpu).filter(([, seconds]) => seconds >= 0.1);
  console.log(`CPU seconds during the run (first round): ${cpu.map(([name, seconds]) => `${name} ${seconds.toFixed(1)}`).join(', ')}; this node process (the fake) ${(process.cpuUsage().user / 1e6).toFixed(1)} in all rounds`);
  console.log(`host command calls per document, counted by the host (first round): ${perDocument.reduce((sum, [, n]) => sum + n, 0).toFixed(1)}`);
  for (const [command, n] of perDocument) console.log(`  ${command.padEnd(32)} ${n.toFixed(2)}`);
  if (profiling) await printProfile();
  console.log(JSON.stringify({ documents: count, mib: totalBytes / 2 ** 20, cores: cpus().length, load: loadavg(), sync_s: { tamorlink: programMs / 1000, curl: curlMs / 1000, ratio: programMs / curlMs }, first_download_ms: programs.map((p) => p.firstDownloadMs), calls_per_document: Object.fromEntries(perDocument), cpu_s: programs[0].cpu }));
} finally {
  await fake.close();
  await rm(countsFile, { force: true });
}
