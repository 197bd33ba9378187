// The program driven through WebKit's remote inspector (its HTTP server) instead of WebDriver: the
// inspector also collects the garbage, takes heap snapshots and runs page scripts without a
// driver's own work in the page. Shared by the benchmarks that look inside the page.
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { freePort, hostBinary, waitFor } from '../testing/e2e/harness.mjs';
import { SEED_USER, seededMenuUser } from '../testing/e2e/seed.mjs';

const WebSocket = createRequire(new URL('../testing/package.json', import.meta.url))('ws');

export const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Helpers for page scripts: a pause, clicking every match of a selector in turn, a route change. */
export const PAGE_HELPERS = `
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const clickAll = async (css) => {
    const count = document.querySelectorAll(css).length;
    for (let i = 0; i < count; i++) {
      document.querySelectorAll(css)[i]?.click();
      await pause(250);
    }
  };
  const goTo = (path) => { history.pushState({}, '', path); dispatchEvent(new PopStateEvent('popstate')); };`;

// --- the inspector's protocol: the page target's messages travel inside the WebPage target's ---------
async function connect(port, alive) {
  await waitFor('an inspectable page', async () => (await fetch(`http://127.0.0.1:${port}/`).then((r) => r.text())).includes('/socket/'), {
    alive,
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

/**
 * Starts a build of the program (the one under test unless named) with private folders (those of
 * an earlier start when `root` names them) and the inspector's server, and connects to its page.
 * `stop()` ends it and removes its folders; `stop({ keep: true })` keeps them for the next start.
 */
export async function launchInspectable(binary = hostBinary(), { root: reuse } = {}) {
  const port = await freePort();
  const root = reuse ?? (await mkdtemp(join(tmpdir(), 'tamorlink-inspect-')));
  const env = { ...process.env, WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}`, NO_AT_BRIDGE: '1' };
  for (const [key, folder] of [['XDG_DATA_HOME', 'd'], ['XDG_STATE_HOME', 's'], ['XDG_CACHE_HOME', 'c'], ['XDG_CONFIG_HOME', 'g']]) env[key] = join(root, folder);
  const program = spawn(binary, [], { env, stdio: 'ignore', detached: true });
  const alive = () => program.exitCode === null;
  let page;
  const stop = async ({ keep = false } = {}) => {
    page?.close();
    try {
      process.kill(-program.pid, 'SIGTERM');
    } catch {
      /* gone */
    }
    await new Promise((resolve) => (program.exitCode !== null ? resolve() : program.once('exit', resolve)));
    if (!keep) await rm(root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  };
  try {
    page = await connect(port, alive);
  } catch (error) {
    await stop();
    throw error;
  }
  return { program, page, alive, stop, root };
}

/**
 * Starts the program with private folders, logged in as the soak's user (whose pages fill the
 * menu) on the home page. `stop()` ends it and removes its folders.
 */
export async function startInspectable() {
  const started = await launchInspectable();
  const { page, alive, stop } = started;
  try {
    // The stored users are seeded in the program's own origin, once its page is there.
    await waitFor('the program\'s own page', () => page.run(`return location.protocol === 'tamorlink:' && document.readyState === 'complete';`), { alive, stepMs: 200 });
    const { user, perUser } = seededMenuUser();
    const seeded = await page.run(`const args = ${JSON.stringify([user, perUser])}; ${SEED_USER}`);
    if (seeded !== true) throw new Error('seeding the user failed');
    await page.send('Runtime.evaluate', { expression: `location.assign('/home')` });
    await waitFor('the home page', () => page.run(`return location.pathname === '/home' && !!document.querySelector('#side-menu-toggle');`), { alive, stepMs: 200 });
  } catch (error) {
    await stop();
    throw error;
  }
  return started;
}
