// Memory of a process and all its descendants, from /proc: resident, proportional and anonymous
// resident memory in KiB for each process.
import { readFile } from 'node:fs/promises';

import { processesBelow } from '../testing/e2e/process-tree.mjs';

async function procKb(pid, file, key) {
  const text = await readFile(`/proc/${pid}/${file}`, 'utf8').catch(() => '');
  const line = text.split('\n').find((l) => l.startsWith(key + ':'));
  return line ? Number.parseInt(line.slice(key.length + 1), 10) : 0;
}

/** `root` and its descendants, each as { pid, name, rss, pss, anon } (KiB). */
export async function processTree(root) {
  return Promise.all(
    (await processesBelow(root)).map(async ({ pid, name }) => ({
      pid,
      name,
      rss: await procKb(pid, 'status', 'VmRSS'),
      pss: await procKb(pid, 'smaps_rollup', 'Pss'),
      anon: await procKb(pid, 'status', 'RssAnon'),
    })),
  );
}
