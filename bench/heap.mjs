// What grows while the program is used: the script heap and the page's elements, against the web
// process's anonymous memory. The program is driven through WebKit's remote inspector instead of
// WebDriver, since the inspector also takes heap snapshots: at each checkpoint it collects the
// garbage, takes a snapshot and prints the heap's size and objects by class (the classes that grew
// most since the checkpoint before), the elements and shadow roots in the page, and the web
// process's anonymous memory. When the heap and the page stay flat while the memory grows, the
// growth is WebKit's own.
//
// Usage (under a display, e.g. from bench/heap.sh):
//   node bench/heap.mjs [checkpoints in rounds, default 5,25,45] [round: all|toggle|entries|idle]
import { spawn } from 'node:child_process';
import { mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { freePort, hostBinary, waitFor } from '../testing/e2e/harness.mjs';
import { SEED_USER, seededIdentity, seededUser } from '../testing/e2e/seed.mjs';

const WebSocket = createRequire(new URL('../testing/package.json', import.meta.url))('ws');

const checkpoints = (process.argv[2] ?? '5,25,45').split(',').map(Number);
const mode = process.argv[3] ?? 'all';
const ROUNDS = {
  // The soak's round: the menu folded and unfolded, every entry visited, the settings shown.
  all: `await clickAll('#side-menu-toggle');
        await clickAll('tamorlink-ui-components-side-menu-items tamorlink-ui-components-side-menu-item ion-item');
        await clickAll('#side-menu-toggle');
        goTo('/settings'); await pause(500); goTo('/home'); await pause(500);`,
  toggle: `for (let i = 0; i < 8; i++) { document.querySelector('#side-menu-toggle')?.click(); await pause(700); }`,
  entries: `await clickAll('tamorlink-ui-components-side-menu-items tamorlink-ui-components-side-menu-item ion-item');
            goTo('/home'); await pause(500);`,
  idle: `await pause(5500);`,
};
if (!ROUNDS[mode] || !checkpoints.every((n, i) => n > (checkpoints[i - 1] ?? 0))) {
  throw new Error('usage: node bench/heap.mjs [rising checkpoints, e.g. 5,25,45] [all|toggle|entries|idle]');
}
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// --- the program, inspectable over HTTP ---------------------------------------------------------------
const port = await freePort();
const root = await mkdtemp(join(tmpdir(), 'tamorlink-heap-'));
const env = { ...process.env, WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}`, NO_AT_BRIDGE: '1' };
for (const [key, folder] of [['XDG_DATA_HOME', 'd'], ['XDG_STATE_HOME', 's'], ['XDG_CACHE_HOME', 'c'], ['XDG_CONFIG_HOME', 'g']]) env[key] = join(root, folder);
const program = spawn(hostBinary(), [], { env, stdio: 'ignore', detached: true });

/** The web process's anonymous memory in KiB (the process whose group is the program's). */
async function webAnonymousKib() {
  let total = 0;
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, 'utf8').catch(() => '');
    const close = stat.lastIndexOf(')');
    const group = Number(stat.slice(close + 2).split(' ')[2]);
    if (group !== program.pid || !stat.slice(stat.indexOf('(') + 1, close).startsWith('WebKitWebProces')) continue;
    const status = await readFile(`/proc/${entry}/status`, 'utf8').catch(() => '');
    total += Number.parseInt(status.split('\n').find((line) => line.startsWith('RssAnon:'))?.slice(8) ?? '0', 10);
  }
  return total;
}

// --- the inspector's protocol: the page target's messages travel inside the WebPage target's ---------
async function inspector() {
  await waitFor('an inspectable page', async () => (await fetch(`http://127.0.0.1:${port}/`).then((r) => r.text())).includes('/socket/'), {
    alive: () => program.exitCode === null,
    stepMs: 200,
  });
  const socket = new WebSocket(`ws://127.0.0.1:${port}/socket/1/1/WebPage`);
  await new Promise((resolve, reject) => {
    socket.once('open', resolve);
    socket.once('error', reject);
  });
  let target;
  let targetKnown;
  const known = new Promise((resolve) => (targetKnown = resolve));
  const waiting = new Map();
  let nextId = 1;
  socket.on('message', (data) => {
    const message = JSON.parse(data.toString());
    if (message.method === 'Target.targetCreated' && message.params.targetInfo.type === 'page') {
      target = message.params.targetInfo.targetId;
      targetKnown();
    } else if (message.method === 'Target.didCommitProvisionalTarget') {
      target = message.params.newTargetId;
    } else if (message.method === 'Target.dispatchMessageFromTarget') {
      const inner = JSON.parse(message.params.message);
      waiting.get(inner.id)?.(inner);
      waiting.delete(inner.id);
    }
  });
  await known;
  const send = (method, params = {}) =>
    new Promise((resolve) => {
      const id = nextId++;
      waiting.set(id, resolve);
      const message = JSON.stringify({ id, method, params });
      socket.send(JSON.stringify({ id: nextId++, method: 'Target.sendMessageToTarget', params: { targetId: target, message } }));
    });
  /** The value of an async function's body run in the page. */
  const run = async (body) => {
    const started = await send('Runtime.evaluate', { expression: `(async () => { ${body} })()`, objectGroup: 'bench' });
    if (started.error || started.result.wasThrown) throw new Error(`the page refused the script: ${JSON.stringify(started).slice(0, 300)}`);
    const settled = await send('Runtime.awaitPromise', { promiseObjectId: started.result.result.objectId, returnByValue: true });
    // The promise's handle would otherwise stay in the heap that is measured.
    await send('Runtime.releaseObjectGroup', { objectGroup: 'bench' });
    if (settled.error || settled.result.wasThrown) throw new Error(`the page's script failed: ${JSON.stringify(settled).slice(0, 300)}`);
    return settled.result.result.value;
  };
  return { send, run, close: () => socket.close() };
}

/** The heap after a collection: its size and its objects by class. */
async function heapSnapshot(send) {
  await send('Heap.enable');
  await send('Heap.gc');
  await pause(1000);
  const snapshot = JSON.parse((await send('Heap.snapshot')).result.snapshotData);
  const byClass = new Map();
  let bytes = 0;
  let objects = 0;
  // Each node: id, size, class name index, flags.
  for (let i = 0; i < snapshot.nodes.length; i += 4) {
    const name = snapshot.nodeClassNames[snapshot.nodes[i + 2]];
    const size = snapshot.nodes[i + 1];
    const entry = byClass.get(name) ?? { count: 0, bytes: 0 };
    entry.count += 1;
    entry.bytes += size;
    byClass.set(name, entry);
    bytes += size;
    objects += 1;
  }
  return { bytes, objects, byClass };
}

const PAGE_HELPERS = `
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const clickAll = async (css) => {
    const count = document.querySelectorAll(css).length;
    for (let i = 0; i < count; i++) {
      document.querySelectorAll(css)[i]?.click();
      await pause(250);
    }
  };
  const goTo = (path) => { history.pushState({}, '', path); dispatchEvent(new PopStateEvent('popstate')); };`;
const COUNT_ELEMENTS = `
  let elements = 0;
  let shadowRoots = 0;
  const walk = (node) => { for (const element of node.querySelectorAll('*')) { elements++; if (element.shadowRoot) { shadowRoots++; walk(element.shadowRoot); } } };
  walk(document);
  return { elements, shadowRoots };`;

const mib = (bytes) => (bytes / 2 ** 20).toFixed(1);
let page;
try {
  page = await inspector();
  // The stored users are seeded in the program's own origin, once its page is there.
  const alive = () => program.exitCode === null;
  await waitFor('the program\'s own page', () => page.run(`return location.protocol === 'tamorlink:' && document.readyState === 'complete';`), { alive, stepMs: 200 });
  // Logged in with a user whose pages fill the menu, as the soak does.
  const identity = seededIdentity();
  identity.options = { ...identity.options, multiUserSupportAvailable: true, multiUserSupportEnabled: true };
  const user = seededUser({ syncDevice: { lastSyncTime: '2026-03-01T08:00:00Z' } });
  const seeded = await page.run(`const args = ${JSON.stringify([user, { 'remote-identity': identity }])}; ${SEED_USER}`);
  if (seeded !== true) throw new Error('seeding the user failed');
  await page.send('Runtime.evaluate', { expression: `location.assign('/home')` });
  await waitFor('the home page', () => page.run(`return location.pathname === '/home' && !!document.querySelector('#side-menu-toggle');`), { alive, stepMs: 200 });

  const rows = [];
  let before;
  let done = 0;
  for (const checkpoint of checkpoints) {
    for (; done < checkpoint; done++) await page.run(`${PAGE_HELPERS} ${ROUNDS[mode]}`);
    const { elements, shadowRoots } = await page.run(COUNT_ELEMENTS);
    const heap = await heapSnapshot(page.send);
    const anonymous = await webAnonymousKib();
    rows.push({ rounds: checkpoint, heap_bytes: heap.bytes, heap_objects: heap.objects, elements, shadow_roots: shadowRoots, web_anonymous_kib: anonymous });
    console.log(`after ${checkpoint} rounds (${mode}): heap ${mib(heap.bytes)} MiB in ${heap.objects} objects; ${elements} elements, ${shadowRoots} shadow roots; web process anonymous ${mib(anonymous * 1024)} MiB`);
    if (before) {
      const grown = [...heap.byClass]
        .map(([name, now]) => ({ name, count: now.count - (before.get(name)?.count ?? 0), bytes: now.bytes - (before.get(name)?.bytes ?? 0) }))
        .filter((entry) => entry.bytes > 0)
        .sort((a, b) => b.bytes - a.bytes)
        .slice(0, 12);
      for (const { name, count, bytes } of grown) console.log(`    ${name.padEnd(32)} ${String(count).padStart(7)} objects ${(bytes / 1024).toFixed(0).padStart(7)} KiB`);
    }
    before = heap.byClass;
  }
  console.log(JSON.stringify({ mode, checkpoints: rows }));
} finally {
  page?.close();
  try {
    process.kill(-program.pid, 'SIGTERM');
  } catch {
    /* gone */
  }
  await new Promise((resolve) => (program.exitCode !== null ? resolve() : program.once('exit', resolve)));
  await rm(root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}
