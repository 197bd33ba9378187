// Memory over a long use: drives the program through the pages that exist (the side menu and
// its entries, the settings, signing out, the login pages) with a page reload every few
// minutes, and prints resident (RSS) and proportional (PSS) memory of every process of its tree
// at the start and every minute. Beside it, the bare baseline window showing a static copy of
// the start page is sampled the same way.
//
// Usage (under a display, e.g. from bench/soak.sh):
//   BARE=<bare_webkit> node bench/soak.mjs [minutes, default 20] [client build folder]
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { OWN_ORIGIN, inPage, startHost, waitFor } from '../testing/e2e/harness.mjs';
import { click } from '../testing/e2e/login-steps.mjs';
import { KV, seedAndReload, seededMenuUser } from '../testing/e2e/seed.mjs';
import { processTree } from './processes.mjs';
import { startPageHtml, writeStaticFolder } from './start_page_snapshot.mjs';

const minutes = Number(process.argv[2] ?? 20);
const buildFolder = process.argv[3] ?? new URL('../client/dist/browser', import.meta.url).pathname;
const warmUp = Math.min(5, Math.floor(minutes / 2));
const reloadEveryMs = 3 * 60_000;
if (!(minutes >= 1)) throw new Error('usage: node bench/soak.mjs [minutes >= 1]');

const mib = (kb) => (kb / 1024).toFixed(1).padStart(7);
const sum = (list, key) => list.reduce((total, p) => total + p[key], 0);

// --- the bare baseline ------------------------------------------------------------------------------
async function startBare(folder) {
  const root = await mkdtemp(join(tmpdir(), 'tamorlink-soak-bare-'));
  const env = { ...process.env, XDG_DATA_HOME: join(root, 'd'), XDG_STATE_HOME: join(root, 's'), XDG_CACHE_HOME: join(root, 'c'), XDG_CONFIG_HOME: join(root, 'g') };
  const child = spawn(process.env.BARE, [`file://${folder}/index.html`, '--sandbox'], { env, stdio: 'ignore', detached: true });
  return {
    pid: child.pid,
    async stop() {
      try {
        process.kill(-child.pid, 'SIGTERM');
      } catch {}
      await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once('exit', resolve)));
      await rm(root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    },
  };
}

// --- driving the pages ---------------------------------------------------------------------------
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const seen = new Set();
const address = async (app) => {
  const path = await app.driver.executeScript('return location.pathname;');
  seen.add(path);
  return path;
};

async function clickAll(app, css) {
  const found = await app.driver.findElements({ css: css });
  for (let i = 0; i < found.length; i++) {
    // Found again each time: a click may rebuild the list.
    const now = await app.driver.findElements({ css: css });
    if (now[i]) await now[i].click().catch(() => {});
    await pause(250);
    await address(app);
  }
}

const goTo = (app, path) =>
  app.driver.executeScript(`history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`, path);

/** Logged in with a user whose pages fill the menu and who may sign out: a page reload. */
async function logIn(app) {
  const { user, perUser } = seededMenuUser();
  await seedAndReload(app, user, { path: '/home', perUser });
  await waitFor('the home page', async () => (await address(app)) === '/home', { alive: app.running });
}

/** The menu opened and closed, every entry visited, the settings shown. */
async function menuRound(app) {
  await clickAll(app, '#side-menu-toggle');
  await clickAll(app, 'tamorlink-ui-components-side-menu-items tamorlink-ui-components-side-menu-item ion-item');
  await clickAll(app, '#side-menu-toggle');
  await goTo(app, '/settings');
  await pause(500);
  await address(app);
  await goTo(app, '/home');
  await pause(500);
}

/** Signs out in the settings and walks the login pages: profile choice, a new profile, a failed login. */
async function loginRound(app) {
  await goTo(app, '/settings');
  // The confirmation opens a moment after the click: each step waits until its element takes the click.
  await click(app, 'client-pages-settings-page ion-item[data-title-key="pageHeader.logout"]');
  await click(app, 'ion-alert button.confirm-button');
  const signedOut = await waitFor('the login pages', async () => (await address(app)).startsWith('/login'), {
    alive: app.running,
    limitMs: 5_000,
  }).catch(() => false);
  // Without a sync server the sign-out's call to it fails and the user stays signed in: the soak
  // then leaves the stored users as a sign-out does (nobody current, the known users kept).
  if (!signedOut) {
    await inPage(app.driver, `${KV} await run('readwrite', (store) => store.delete('currentUser')); db.close(); return true;`);
    await app.driver.get(`${OWN_ORIGIN}/`);
    await waitFor('the login pages', async () => (await address(app)).startsWith('/login'), { alive: app.running });
  }
  await clickAll(app, 'client-pages-user-selection-list-item ion-item');
  await pause(500);
  await address(app);
  for (const input of await app.driver.findElements({ css: 'ion-input input' })) await input.sendKeys('soak').catch(() => {});
  await clickAll(app, 'ion-button.login-submit');
  await pause(1000);
  await address(app);
}

// --- the run -------------------------------------------------------------------------------------------
const app = await startHost({ name: 'bench-soak' });
let bare;
try {
  const staticFolder = await mkdtemp(join(tmpdir(), 'tamorlink-soak-page-'));
  await writeStaticFolder(buildFolder, staticFolder, await startPageHtml(app));
  bare = await startBare(staticFolder);
  await logIn(app);

  const samples = [];
  const t0 = Date.now();
  const sample = async (minute) => {
    const host = await processTree(app.pid);
    const base = await processTree(bare.pid);
    samples.push({ minute, host: { rss: sum(host, 'rss'), pss: sum(host, 'pss') }, bare: { rss: sum(base, 'rss'), pss: sum(base, 'pss') } });
    console.log(`minute ${minute}`);
    for (const [label, list] of [['tamorlink', host], ['bare', base]]) {
      for (const p of list) console.log(`  ${label.padEnd(10)} ${String(p.pid).padStart(7)} ${p.name.padEnd(18)} RSS ${mib(p.rss)} MiB  PSS ${mib(p.pss)} MiB`);
      console.log(`  ${label.padEnd(10)} ${'all'.padStart(7)} ${''.padEnd(18)} RSS ${mib(sum(list, 'rss'))} MiB  PSS ${mib(sum(list, 'pss'))} MiB`);
    }
  };
  await sample(0);
  let nextSample = 1;
  let lastReload = Date.now();
  let rounds = 0;
  while (Date.now() - t0 < minutes * 60_000) {
    if (Date.now() - lastReload >= reloadEveryMs) {
      await loginRound(app);
      await logIn(app);
      lastReload = Date.now();
    } else {
      await menuRound(app);
    }
    rounds++;
    while (Date.now() - t0 >= nextSample * 60_000 && nextSample <= minutes) await sample(nextSample++);
  }
  while (nextSample <= minutes) await sample(nextSample++);

  const at = (minute) => samples.find((s) => s.minute === minute);
  const warm = at(warmUp);
  const end = at(minutes);
  const growth = (key) => (end.host[key] - warm.host[key]) / warm.host[key];
  const ratio = (s, key) => s.host[key] / s.bare[key];
  console.log(`\npages seen: ${[...seen].sort().join(' ')}`);
  console.log(`${rounds} rounds in ${minutes} min; growth after minute ${warmUp} and the ratio to the bare window (target: growth <= 5 %, ratio <= 1.3)`);
  console.log(`                    minute ${String(warmUp).padStart(2)}   minute ${String(minutes).padStart(2)}     growth   tamorlink/bare at end`);
  for (const key of ['rss', 'pss']) {
    console.log(`tamorlink ${key.toUpperCase()} (MiB) ${mib(warm.host[key])}   ${mib(end.host[key])}   ${(growth(key) * 100).toFixed(1).padStart(6)} %   ${ratio(end, key).toFixed(2).padStart(8)}`);
    console.log(`bare      ${key.toUpperCase()} (MiB) ${mib(warm.bare[key])}   ${mib(end.bare[key])}`);
  }
  console.log(JSON.stringify({
    minutes, warm_up: warmUp, rounds,
    pss_kib: { warm: warm.host.pss, end: end.host.pss, bare_end: end.bare.pss, growth: growth('pss'), ratio: ratio(end, 'pss') },
    rss_kib: { warm: warm.host.rss, end: end.host.rss, bare_end: end.bare.rss, growth: growth('rss'), ratio: ratio(end, 'rss') },
  }));
  await rm(staticFolder, { recursive: true, force: true });
} finally {
  await bare?.stop();
  await app.stop();
}
