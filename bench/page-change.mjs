// How long the page's main thread is blocked when the page changes and when the start page is
// repainted: a 10 ms timer in the page records its longest wait in each step. Measured as built and,
// as the reference in the same run, with the box shadows of the page's elements turned off, so the
// ratio is what painting the shadows costs. Without a GPU, WebKit blurs small shadows slowly.
//
// Usage (under a display, e.g. from bench/page-change.sh):
//   node bench/page-change.mjs [steps of each kind, default 10]
import { PAGE_HELPERS, startInspectable } from './inspector.mjs';

const steps = Number(process.argv[2] ?? 10);
if (!(steps >= 1)) throw new Error('usage: node bench/page-change.mjs [steps >= 1]');

/** The longest main-thread block of each step, in ms: page changes between home and settings, then repaints of home. */
const MEASURE = `
  let longest = 0;
  let last = performance.now();
  const timer = setInterval(() => { const now = performance.now(); longest = Math.max(longest, now - last); last = now; }, 10);
  const step = async (act, settleMs) => { longest = 0; last = performance.now(); act(); await pause(settleMs); return Math.round(longest); };
  const changes = [];
  for (let i = 0; i < ${steps}; i++) {
    changes.push(await step(() => goTo('/settings'), 1500));
    changes.push(await step(() => goTo('/home'), 1500));
  }
  const repaints = [];
  for (let i = 0; i < ${steps}; i++) repaints.push(await step(() => { document.body.style.color = i % 2 ? '' : 'rgb(1, 2, 3)'; }, 1200));
  document.body.style.color = '';
  clearInterval(timer);
  return { changes, repaints };`;
const NO_SHADOWS = `const style = document.createElement('style'); style.id = 'bench-no-shadows';
  style.textContent = '* { box-shadow: none !important; }'; document.head.append(style); await pause(500); return true;`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const { page, stop } = await startInspectable();
try {
  // One page change each way first, so that both runs meet the pages' code already loaded.
  await page.run(`${PAGE_HELPERS} goTo('/settings'); await pause(1500); goTo('/home'); await pause(1500);`);
  const built = await page.run(`${PAGE_HELPERS} ${MEASURE}`);
  await page.run(`${PAGE_HELPERS} ${NO_SHADOWS}`);
  const reference = await page.run(`${PAGE_HELPERS} ${MEASURE}`);
  const rows = [
    ['page change', median(built.changes), median(reference.changes)],
    ['repaint of home', median(built.repaints), median(reference.repaints)],
  ];
  console.log('longest main-thread block, median ms   as built   without shadows   ratio');
  for (const [name, ms, ref] of rows) console.log(`  ${name.padEnd(36)} ${String(ms).padStart(8)} ${String(ref).padStart(17)} ${(ms / ref).toFixed(2).padStart(7)}`);
  console.log(
    JSON.stringify({
      steps,
      page_change_ms: rows[0][1],
      page_change_reference_ms: rows[0][2],
      page_change_ratio: rows[0][1] / rows[0][2],
      repaint_ms: rows[1][1],
      repaint_reference_ms: rows[1][2],
      repaint_ratio: rows[1][1] / rows[1][2],
    }),
  );
} finally {
  await stop();
}
