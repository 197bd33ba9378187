// Runs after a first synchronisation, at several store sizes: one with only the almanac's version
// changed, one in which 1 % of the documents changed their content, then one after the server
// withdrew the whole almanac. Each round is a fresh program on fresh folders: registration and
// login untimed, the first synchronisation timed as in the first-synchronisation benchmark (the
// fake, from its stolen-device check to its finish), then the three runs started from the home
// page's widget, timed the same way. What a changed document costs is the almanac task's time of
// the 1 % run beyond that of the version-only run (page marks), over the changed documents.
// Several builds (BENCH_HOSTS, colon-separated) take their turns at each size, so their figures
// come from the same minutes.
//
// Usage (under a display, e.g. from bench/sync-changes.sh):
//   [SIZES=2000,8000,32000] [WITHDRAW_MAX=8000] [ROUNDS=1] BENCH_HOSTS=a:b node bench/sync-changes.mjs
import { createHash } from 'node:crypto';
import { readdir } from 'node:fs/promises';
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';

import { inPage, startHost, waitFor } from '../testing/e2e/harness.mjs';
import { click, registerAndLogIn } from '../testing/e2e/login-steps.mjs';
import { allActions } from '../testing/sync-fake/actions/index.mjs';
import { demoData } from '../testing/sync-fake/demo-data.mjs';
import { generatedDocuments, sha256 } from '../testing/sync-fake/documents.mjs';
import { startSyncFake } from '../testing/sync-fake/sync-fake.mjs';

const sizes = (process.env.SIZES ?? '2000,8000,32000').split(',').map(Number);
const withdrawMax = Number(process.env.WITHDRAW_MAX ?? 8000);
const rounds = Number(process.env.ROUNDS ?? 1);
const hosts = (process.env.BENCH_HOSTS ?? process.env.TAMORLINK_HOST ?? '').split(':').filter(Boolean);
if (hosts.length === 0) throw new Error('no host binary: set BENCH_HOSTS');
const KIB = 2 ** 10;

/** Arrival times of the fake's requests by name, for the current run. */
let arrivals = new Map();
const arrived = (name) => arrivals.get(name) ?? [];
const finishedRuns = () => arrived('clientsync/finished').length;

/** The fake's time of the run that ended last, from its stolen-device check to its finish. */
const runMs = () => arrived('clientsync/finished').at(-1) - arrived('syncregisterng/checkStolen').at(-1);

/** The page's marks of the last run, by step. */
async function marks(app) {
  const list = await inPage(app.driver, `return performance.getEntriesByType('mark').filter((m) => m.name.startsWith('sync:')).map((m) => [m.name.slice(5), m.startTime]);`);
  return new Map(list);
}

/** With BENCH_TIMELINE=1: a run's steps from its start, as the page marked them. */
function printSteps(title, steps) {
  const start = steps.get('start') ?? 0;
  let last = start;
  console.log(`  page marks of the ${title}:`);
  for (const [name, at] of [...steps].sort((a, b) => a[1] - b[1])) {
    console.log(`    ${name.padEnd(40)} ${(at - start).toFixed(0).padStart(7)} ms  (+${(at - last).toFixed(0)})`);
    last = at;
  }
}

const almanacTaskMs = (steps) => steps.get('almanac: second pass') - steps.get('almanac: stores loaded');

const widgetIdle = (app) => app.driver.executeScript(`return !!document.querySelector('tamorlink-sync-widget .sync-start-button');`);

async function runFromWidget(app) {
  const before = finishedRuns();
  await waitFor('the widget to offer a run', () => widgetIdle(app), { alive: app.running, limitMs: 5 * 60_000 });
  await click(app, 'tamorlink-sync-widget .sync-start-button');
  await waitFor('the run to finish', async () => finishedRuns() > before && (await widgetIdle(app)), { alive: app.running, limitMs: 60 * 60_000, stepMs: 20 });
  return runMs();
}

async function storedDocuments(app) {
  return (await readdir(join(app.dirs.appData, 'data'))).filter((name) => !name.endsWith('.download'));
}

/** New content for every hundredth document: a new checksum, so the run releases the old one. */
function changeOnePercent(fake, round) {
  const almanac = fake.data.almanacs[0];
  const changed = [];
  almanac.files = almanac.files.map((entry, i) => {
    if (i % 100 !== 50) return entry;
    const bytes = Buffer.concat([fake.data.documents[entry.uuid].bytes, createHash('sha256').update(`changed-${round}-${i}`).digest()]);
    fake.data.documents[entry.uuid] = { ...fake.data.documents[entry.uuid], bytes, checksum: sha256(bytes), size: bytes.length };
    changed.push(entry.uuid);
    return { ...entry, checksum: sha256(bytes), size: bytes.length };
  });
  almanac.version = String(Number(almanac.version) + 1);
  return changed.length;
}

async function round(count, binary, index) {
  // Documents of 1–4 KiB: the runs' own work, not the transfers, is what is measured.
  const { manifest, documents } = generatedDocuments({ count, totalBytes: count * 2.5 * KIB, minBytes: KIB, maxBytes: 4 * KIB, seed: 1 });
  const data = { ...demoData(), almanacs: [manifest], documents };
  data.users[0].identity.options.autoSync = {};
  const fake = await startSyncFake({ data, actions: allActions, port: 443 });
  arrivals = new Map();
  fake.on('request', (request) => {
    if (request.preflight || !request.name) return;
    let times = arrivals.get(request.name);
    if (!times) arrivals.set(request.name, (times = []));
    times.push(performance.now());
  });
  const app = await startHost({ name: 'bench-sync-changes', binary });
  try {
    await registerAndLogIn(app, fake, fake.data.users[0]);
    await waitFor('the first run to finish', async () => finishedRuns() > 0 && (await widgetIdle(app)), { alive: app.running, limitMs: 30 * 60_000, stepMs: 20 });
    const first = runMs();
    if ((await storedDocuments(app)).length !== count) throw new Error('the first run did not store every document');

    // The same run with nothing changed but the version: what the 1 % run costs beyond it is
    // the cost of its changed documents.
    fake.data.almanacs[0].version = String(Number(fake.data.almanacs[0].version) + 1);
    const versionOnly = await runFromWidget(app);
    const baselineMs = almanacTaskMs(await marks(app));
    const changed = changeOnePercent(fake, index);
    const onePercent = await runFromWidget(app);
    const onePercentSteps = await marks(app);
    if (process.env.BENCH_TIMELINE) printSteps(`1 % run of ${count}`, onePercentSteps);
    const almanacMs = almanacTaskMs(onePercentSteps);
    const stored = new Set(await storedDocuments(app));
    if (stored.size !== count || !fake.data.almanacs[0].files.every((entry) => stored.has(entry.checksum))) {
      throw new Error('the 1 % run did not leave exactly the new documents');
    }

    let withdrawal;
    if (count <= withdrawMax) {
      fake.data.almanacs = [];
      withdrawal = await runFromWidget(app);
      if (process.env.BENCH_TIMELINE) printSteps(`withdrawal of ${count}`, await marks(app));
      if ((await storedDocuments(app)).length !== 0) throw new Error('the withdrawal left documents');
    }
    return { first, changed, versionOnly, onePercent, baselineMs, almanacMs, perChangedMs: (almanacMs - baselineMs) / changed, withdrawal };
  } finally {
    await app.stop();
    await fake.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const results = new Map(hosts.map((host) => [host, new Map()]));
const loads = [loadavg()[0]];
for (const count of sizes) {
  const runs = new Map(hosts.map((host) => [host, []]));
  for (let index = 0; index < rounds; index++) {
    for (const host of hosts) {
      const result = await round(count, host, index);
      runs.get(host).push(result);
      loads.push(loadavg()[0]);
      console.log(`${host}: ${count} documents: ${JSON.stringify(result)}`);
    }
  }
  for (const host of hosts) {
    const of = (key) => median(runs.get(host).map((r) => r[key]).filter((v) => v !== undefined));
    results.get(host).set(count, { first: of('first'), versionOnly: of('versionOnly'), onePercent: of('onePercent'), perChangedMs: of('perChangedMs'), changed: of('changed'), withdrawal: of('withdrawal') });
  }
}

const s = (ms) => (ms === undefined ? '–' : `${(ms / 1000).toFixed(2)} s`);
const exponent = (a, b, key) => (a?.[key] && b?.[key] ? (Math.log(b[key] / a[key]) / Math.log(b.size / a.size)).toFixed(2) : '–');
console.log(`\nmedians of ${rounds} round(s), ${cpus().length} cores, load (1 min) ${Math.min(...loads).toFixed(1)}–${Math.max(...loads).toFixed(1)}, documents of 1–4 KiB`);
for (const host of hosts) {
  console.log(`\n${host}`);
  console.log('documents   first sync   withdrawal   withdrawal/first   version only   1 % run   changed   per changed document');
  const rows = [...results.get(host)].map(([size, r]) => ({ size, ...r }));
  for (const r of rows) {
    const ratio = r.withdrawal === undefined ? '–' : (r.withdrawal / r.first).toFixed(2);
    console.log(
      `${String(r.size).padStart(9)} ${s(r.first).padStart(12)} ${s(r.withdrawal).padStart(12)} ${ratio.padStart(18)} ${s(r.versionOnly).padStart(14)} ${s(r.onePercent).padStart(9)} ${String(r.changed).padStart(9)}   ${r.perChangedMs.toFixed(1)} ms`,
    );
  }
  for (let i = 1; i < rows.length; i++) {
    const [a, b] = [rows[i - 1], rows[i]];
    console.log(`growth ${a.size}→${b.size}: first sync exponent ${exponent(a, b, 'first')}, withdrawal exponent ${exponent(a, b, 'withdrawal')}`);
  }
  if (rows.length > 1) {
    const [smallest, largest] = [rows[0], rows.at(-1)];
    console.log(`per changed document ${smallest.size}→${largest.size}: ×${(largest.perChangedMs / smallest.perChangedMs).toFixed(2)}`);
  }
  console.log(JSON.stringify({ host, cores: cpus().length, load: loadavg(), sizes: Object.fromEntries(results.get(host)) }));
}
