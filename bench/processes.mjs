// Memory of a process and all its descendants, from /proc: resident, proportional and anonymous
// resident memory in KiB for each process.
import { readFile, readdir } from 'node:fs/promises';

async function procKb(pid, file, key) {
  const text = await readFile(`/proc/${pid}/${file}`, 'utf8').catch(() => '');
  const line = text.split('\n').find((l) => l.startsWith(key + ':'));
  return line ? Number.parseInt(line.slice(key.length + 1), 10) : 0;
}

/** `root` and its descendants, each as { pid, name, rss, pss, anon } (KiB). */
export async function processTree(root) {
  const parents = new Map();
  const names = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, 'utf8').catch(() => null);
    if (!stat) continue;
    const close = stat.lastIndexOf(')');
    names.set(Number(entry), stat.slice(stat.indexOf('(') + 1, close));
    parents.set(Number(entry), Number(stat.slice(close + 2).split(' ')[1]));
  }
  const pids = [root];
  for (let i = 0; i < pids.length; i++) for (const [pid, parent] of parents) if (parent === pids[i]) pids.push(pid);
  return Promise.all(
    pids.filter((pid) => names.has(pid)).map(async (pid) => ({
      pid,
      name: names.get(pid),
      rss: await procKb(pid, 'status', 'VmRSS'),
      pss: await procKb(pid, 'smaps_rollup', 'Pss'),
      anon: await procKb(pid, 'status', 'RssAnon'),
    })),
  );
}
