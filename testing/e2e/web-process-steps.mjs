// The program's web process killed from outside, as a crash would end it, and the client coming back.
import assert from 'node:assert/strict';

import { waitFor, waitForStartPage } from './harness.mjs';
import { processesBelow } from './process-tree.mjs';

/** The web processes below the program. */
export async function webProcesses(root) {
  return (await processesBelow(root)).filter(({ name }) => name.startsWith('WebKitWebProces')).map(({ pid }) => pid);
}

/** Kills the program's one web process; its pid. */
export async function killWebProcess(app) {
  const [pid, ...others] = await waitFor('the web process', async () => {
    const found = await webProcesses(app.pid);
    return found.length ? found : false;
  });
  assert.deepEqual(others, [], 'one web process');
  process.kill(pid, 'SIGKILL');
  return pid;
}

/** Waits for the web process that replaces `killed` and drives the client it loaded. */
export async function clientBack(app, killed) {
  await waitFor('a new web process', async () => {
    const now = await webProcesses(app.pid);
    return (now.length === 1 && !now.includes(killed)) || false;
  }, { alive: app.running });
  // The driver's session went with the web process.
  await app.reattach();
  assert.ok(await waitForStartPage(app));
}
