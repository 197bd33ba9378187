// A process and all its descendants, found by walking parent links in /proc.
import { readFile, readdir } from 'node:fs/promises';

/** `root` and its descendants that still exist, each as { pid, name }, root first. */
export async function processesBelow(root) {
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
  return pids.filter((pid) => names.has(pid)).map((pid) => ({ pid, name: names.get(pid) }));
}
