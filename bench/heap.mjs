// What grows while the program is used: the script heap and the page's elements, against the web
// process's anonymous memory. The program is driven through WebKit's remote inspector instead of
// WebDriver, since the inspector also takes heap snapshots: at each checkpoint it collects the
// garbage, takes a snapshot and prints the heap's size and objects by class (the classes that grew
// most since the checkpoint before), the elements and shadow roots in the page, and the web
// process's anonymous memory. When the heap and the page stay flat while the memory grows, the
// growth is WebKit's own.
//
// Usage (under a display, e.g. from bench/heap.sh):
//   node bench/heap.mjs [checkpoints in rounds, default 5,25,45] [round: all|toggle|entries|drive|idle]
import { PAGE_HELPERS, pause, startInspectable } from './inspector.mjs';
import { processTree } from './processes.mjs';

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
  // The two pages with a configuration form, each against home.
  drive: `for (const path of ['/digital-order-velb', '/drive-advisory']) { goTo(path); await pause(600); goTo('/home'); await pause(600); }`,
  idle: `await pause(5500);`,
};
if (!ROUNDS[mode] || !checkpoints.every((n, i) => n > (checkpoints[i - 1] ?? 0))) {
  throw new Error('usage: node bench/heap.mjs [rising checkpoints, e.g. 5,25,45] [all|toggle|entries|drive|idle]');
}

/** The web process's anonymous memory in KiB. */
async function webAnonymousKib(program) {
  const processes = await processTree(program.pid);
  return processes.filter((p) => p.name.startsWith('WebKitWebProces')).reduce((total, p) => total + p.anon, 0);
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

const COUNT_ELEMENTS = `
  let elements = 0;
  let shadowRoots = 0;
  const walk = (node) => { for (const element of node.querySelectorAll('*')) { elements++; if (element.shadowRoot) { shadowRoots++; walk(element.shadowRoot); } } };
  walk(document);
  return { elements, shadowRoots };`;

const mib = (bytes) => (bytes / 2 ** 20).toFixed(1);
const { program, page, stop } = await startInspectable();
try {
  const rows = [];
  let before;
  let done = 0;
  for (const checkpoint of checkpoints) {
    for (; done < checkpoint; done++) await page.run(`${PAGE_HELPERS} ${ROUNDS[mode]}`);
    const { elements, shadowRoots } = await page.run(COUNT_ELEMENTS);
    const heap = await heapSnapshot(page.send);
    const anonymous = await webAnonymousKib(program);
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
  await stop();
}
