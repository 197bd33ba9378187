// Where a start's time goes inside the page, for one build or two side by side: each run starts a
// program on fresh folders (no user, so its first page is the login) and, once the login's form
// is in the page, reads the page's own timings through the inspector, in ms since the page's time
// origin: the document whole, the end of DOMContentLoaded (the page's deferred and module scripts
// loaded and run, the client's start included), the first contentful paint and when the login's
// form was first seen (polled every 20 ms). The builds alternate; medians and the ratio follow.
//
//   TAMORLINK_HOST=<host> node bench/startup-timeline.mjs [runs, default 5] [reference host]
//
// The inspector's connection costs the page a little, so compare runs of this script with each
// other, never with bench/startup.sh.
import { cpus, loadavg } from 'node:os';

import { hostBinary, waitFor } from '../testing/e2e/harness.mjs';
import { launchInspectable } from './inspector.mjs';

const runs = Number(process.argv[2] ?? 5);
const builds = [['build', hostBinary()], ...(process.argv[3] ? [['reference', process.argv[3]]] : [])];

const READ = `
  const nav = performance.getEntriesByType('navigation')[0];
  const fcp = performance.getEntriesByType('paint').find((p) => p.name === 'first-contentful-paint');
  return { origin: performance.timeOrigin, document: nav.responseEnd, loaded: nav.domContentLoadedEventEnd,
    paint: fcp?.startTime, form: window.__formAt };`;

async function once(binary) {
  const started = Date.now();
  const { page, alive, stop } = await launchInspectable(binary);
  try {
    await waitFor('the login form', () => page.run(`
      if (document.querySelector('client-pages-login-form')) window.__formAt ??= performance.now();
      return window.__formAt !== undefined;`), { alive, stepMs: 20 });
    const t = await page.run(READ);
    return { ...t, origin: t.origin - started, scripts: t.loaded - t.document, steps: t.form - t.loaded };
  } finally {
    await stop();
  }
}

const KEYS = ['origin', 'document', 'loaded', 'paint', 'form', 'scripts', 'steps'];
const NAMES = ['page origin after the start', 'document whole', 'DOMContentLoaded done', 'first contentful paint', 'login form in the page', 'scripts: DOMContentLoaded − doc.', 'the rest: form − DOMContentLoaded'];
const results = Object.fromEntries(builds.map(([label]) => [label, []]));
console.log(`start-up timeline: ${runs} runs each, ${cpus().length} cores, load average ${loadavg().map((v) => v.toFixed(1)).join(' ')}`);
for (let i = 0; i < runs; i++) {
  for (const [label, binary] of i % 2 ? [...builds].reverse() : builds) {
    const t = await once(binary);
    results[label].push(t);
    console.log(`  ${label.padEnd(9)} ${KEYS.map((k) => `${k} ${Math.round(t[k] ?? NaN)}`).join('  ')}`);
  }
}
const median = (list) => {
  const v = list.filter((x) => x !== undefined).sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};
const medians = Object.fromEntries(builds.map(([label]) => [label, Object.fromEntries(KEYS.map((k) => [k, median(results[label].map((t) => t[k]))]))]));
console.log(`\nmedian (ms)                        ${builds.map(([l]) => l.padStart(10)).join('')}${builds.length > 1 ? '   build/ref.' : ''}`);
KEYS.forEach((k, i) => {
  const [b, r] = builds.map(([l]) => medians[l][k]);
  console.log(`${NAMES[i].padEnd(34)} ${builds.map(([l]) => String(Math.round(medians[l][k])).padStart(10)).join('')}${r ? (b / r).toFixed(2).padStart(13) : ''}`);
});
console.log(`load average at the end: ${loadavg()[0].toFixed(1)}`);
console.log(JSON.stringify({ runs, cores: cpus().length, load_average: loadavg()[0], medians }));
