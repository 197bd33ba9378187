// Where a start's time goes inside the page, for one build or two side by side, in two cases:
// - "login": the program on fresh folders (no user), its first page the login's form;
// - "home": a logged-in user's restart: a first start stores a registered device and a
//   synchronised user (secrets protected as the client keeps them), then the program starts
//   again on the same folders and its first page is the home page.
// Once the first page is in the page (polled every 20 ms) the script reads the page's own timings
// through the inspector, in ms since the page's time origin: the document whole, the end of
// DOMContentLoaded (the page's deferred and module scripts loaded and run, the client's start
// included), the first contentful paint, when the first page was first seen, and the client's
// own marks of its start-up steps (`start:<step>`, see client/core/startup/startup-marks.ts).
// The builds alternate; medians and the ratio follow.
//
//   TAMORLINK_HOST=<host> node bench/startup-timeline.mjs [runs, default 5] [reference host]
//   CASES=home ... only one of the cases
//
// The inspector's connection costs the page a little, so compare runs of this script with each
// other, never with bench/startup.sh.
import { cpus, loadavg } from 'node:os';

import { hostBinary, waitFor } from '../testing/e2e/harness.mjs';
import { KV, seededMenuUser } from '../testing/e2e/seed.mjs';
import { launchInspectable, pause } from './inspector.mjs';

const runs = Number(process.argv[2] ?? 5);
const builds = [['build', hostBinary()], ...(process.argv[3] ? [['reference', process.argv[3]]] : [])];

const FIRST_PAGES = {
  login: { what: 'the login form', css: 'client-pages-login-form' },
  home: { what: 'the home page', css: 'client-pages-home-page .home-layout' },
};
const cases = (process.env.CASES ?? 'login,home').split(',').filter((name) => name in FIRST_PAGES);

const READ = `
  const nav = performance.getEntriesByType('navigation')[0];
  const fcp = performance.getEntriesByType('paint').find((p) => p.name === 'first-contentful-paint');
  const marks = performance.getEntriesByType('mark').filter((m) => m.name.startsWith('start:')).map((m) => [m.name.slice(6), m.startTime]);
  return { origin: performance.timeOrigin, document: nav.responseEnd, loaded: nav.domContentLoadedEventEnd,
    paint: fcp?.startTime, form: window.__formAt, marks };`;

// A registered device and a synchronised user as a login leaves them: the secrets protected
// under the device's key (AES-GCM, the key in its own database).
const SEED_LOGGED_IN = `${KV}
  const [user, perUser] = args;
  const request = (req) => new Promise((ok, fail) => { req.onsuccess = () => ok(req.result); req.onerror = () => fail(req.error); });
  const keyOpen = indexedDB.open('tamorlink-device-key', 1);
  keyOpen.onupgradeneeded = () => keyOpen.result.createObjectStore('keys');
  const keyDb = await request(keyOpen);
  let key = await request(keyDb.transaction('keys').objectStore('keys').get('secrets'));
  if (!key) {
    key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
    const tx = keyDb.transaction('keys', 'readwrite');
    await request(tx.objectStore('keys').put(key, 'secrets'));
  }
  keyDb.close();
  const protect = async (secret) => {
    const iv = crypto.getRandomValues(new Uint8Array(12));
    return { protectedSecret: { iv, data: await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, new TextEncoder().encode(secret)) } };
  };
  const device = { ...user.syncDevice, lastSyncTime: undefined, registrationPassword: await protect('registration-1'), syncSecret: await protect(user.syncDevice.syncSecret), migratedToLink5Device: true };
  const stored = { ...user, syncDevice: { ...user.syncDevice, lastSyncTime: new Date(user.syncDevice.lastSyncTime), syncSecret: device.syncSecret, migratedToLink5Device: true } };
  const scope = user.id + '_' + user.customerId + '_';
  const entries = [
    ['preRegisteredSyncDevice', device],
    ['currentUser', stored],
    ['customerProfile', { customerId: user.customerId, name: 'Tamor Rail' }],
    ['knownUsers', [stored]],
    ...Object.entries(perUser).map(([name, value]) => [scope + name, value]),
  ];
  await run('readwrite', (store) => entries.map(([name, value]) => store.put(value, name)).at(-1));
  db.close();
  return true;`;

/** Folders where the program has stored a logged-in user, for a restart. */
async function loggedInFolders(binary) {
  const { page, alive, stop, root } = await launchInspectable(binary);
  try {
    await waitFor('the login form', () => page.run(`return !!document.querySelector('client-pages-login-form');`), { alive, stepMs: 100 });
    const { user, perUser } = seededMenuUser();
    if ((await page.run(`const args = ${JSON.stringify([user, perUser])}; ${SEED_LOGGED_IN}`)) !== true) throw new Error('seeding the user failed');
    await pause(300);
  } catch (error) {
    await stop();
    throw error;
  }
  await stop({ keep: true });
  return root;
}

async function once(binary, name) {
  const root = name === 'home' ? await loggedInFolders(binary) : undefined;
  const started = Date.now();
  const { page, alive, stop } = await launchInspectable(binary, { root });
  const { what, css } = FIRST_PAGES[name];
  try {
    await waitFor(what, () => page.run(`
      if (document.querySelector(${JSON.stringify(css)})) window.__formAt ??= performance.now();
      return window.__formAt !== undefined;`), { alive, stepMs: 20 });
    // The marks of the steps that follow the first page (its frame drawn, the later services).
    await pause(1500);
    const { marks, ...t } = await page.run(READ);
    return { ...t, ...Object.fromEntries(marks.map(([mark, at]) => [`start:${mark}`, at])), origin: t.origin - started, scripts: t.loaded - t.document, steps: t.form - t.loaded };
  } finally {
    await stop();
  }
}

const KEYS = ['origin', 'document', 'loaded', 'paint', 'form', 'scripts', 'steps'];
const NAMES = ['page origin after the start', 'document whole', 'DOMContentLoaded done', 'first contentful paint', 'first page in the page', 'scripts: DOMContentLoaded − doc.', 'the rest: page − DOMContentLoaded'];
const median = (list) => {
  const v = list.filter((x) => x !== undefined).sort((a, b) => a - b);
  if (v.length === 0) return undefined;
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};
const cell = (value) => (value === undefined ? '—' : String(Math.round(value))).padStart(10);

console.log(`start-up timeline: ${runs} runs each, cases ${cases.join(', ')}, ${cpus().length} cores, load average ${loadavg().map((v) => v.toFixed(1)).join(' ')}`);
const report = {};
for (const name of cases) {
  const results = Object.fromEntries(builds.map(([label]) => [label, []]));
  console.log(`\n${name}: ${FIRST_PAGES[name].what}`);
  for (let i = 0; i < runs; i++) {
    for (const [label, binary] of i % 2 ? [...builds].reverse() : builds) {
      const t = await once(binary, name);
      results[label].push(t);
      console.log(`  ${label.padEnd(9)} ${KEYS.map((k) => `${k} ${Math.round(t[k] ?? NaN)}`).join('  ')}`);
    }
  }
  // The client's marks in the order of the build's medians; a mark seen in under half of a build's runs is left out.
  const markKeys = [...new Set(builds.flatMap(([label]) => results[label].flatMap((t) => Object.keys(t).filter((k) => k.startsWith('start:')))))];
  const seen = (label, k) => results[label].filter((t) => t[k] !== undefined).length * 2 >= runs;
  const keys = [...KEYS, ...markKeys];
  const medians = Object.fromEntries(
    builds.map(([label]) => [label, Object.fromEntries(keys.filter((k) => KEYS.includes(k) || seen(label, k)).map((k) => [k, median(results[label].map((t) => t[k]))]))]),
  );
  const order = markKeys.filter((k) => builds.some(([l]) => medians[l][k] !== undefined));
  order.sort((a, b) => (medians.build[a] ?? medians.reference?.[a] ?? 0) - (medians.build[b] ?? medians.reference?.[b] ?? 0));
  console.log(`\nmedian (ms)                                  ${builds.map(([l]) => l.padStart(10)).join('')}${builds.length > 1 ? '   build/ref.' : ''}`);
  const row = (title, k) => {
    const [b, r] = builds.map(([l]) => medians[l][k]);
    console.log(`${title.padEnd(44)} ${builds.map(([l]) => cell(medians[l][k])).join('')}${b !== undefined && r ? (b / r).toFixed(2).padStart(13) : ''}`);
  };
  KEYS.forEach((k, i) => row(NAMES[i], k));
  if (order.length > 0) console.log('client marks (ms after the origin)');
  for (const k of order) row(`  ${k.slice(6)}`.slice(0, 44), k);
  report[name] = medians;
}
console.log(`\nload average at the end: ${loadavg()[0].toFixed(1)}`);
console.log(JSON.stringify({ runs, cores: cpus().length, load_average: loadavg()[0], medians: report }));
