// Starts the real host program with fresh folders and drives it through WebKitWebDriver.
//
// The program is started here (not by the driver), so a test sees its output and its own exit
// status; the driver attaches to it through the program's remote inspector port.
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { chmod, copyFile, mkdtemp, mkdir, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { createWriteStream } from 'node:fs';
import { createServer, connect } from 'node:net';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { Builder } from 'selenium-webdriver';

const here = dirname(fileURLToPath(import.meta.url));
const testingDir = resolve(here, '..');

/** Where logs and screenshots of a run go (ignored by git); run-e2e.sh gives each file its own. */
export const artifactsDir = process.env.TAMORLINK_E2E_ARTIFACTS ?? join(testingDir, '.state', 'e2e');

export const APP_ID = 'de.tamor.TamorLink';
export const START_URL = 'tamorlink://localhost/';
export const OWN_ORIGIN = 'tamorlink://localhost';

// Upper bounds for waiting on the program; they only keep a broken run from hanging.
const STARTUP_LIMIT_MS = 60_000;
const EXIT_LIMIT_MS = 15_000;

const run = promisify(execFile);

export function hostBinary() {
  const path = process.env.TAMORLINK_HOST ?? join(testingDir, '..', 'build', 'tamorlink');
  return resolve(path);
}

/** A TCP port nobody listens on right now. */
export async function freePort() {
  const server = createServer();
  await new Promise((ok, fail) => server.once('error', fail).listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  await new Promise((ok) => server.close(ok));
  return port;
}

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// The promise's value, or `fallback` after `ms`; the timer is cleared so it never holds the run open.
async function within(promise, ms, fallback = null) {
  let timer;
  const limit = new Promise((ok) => {
    timer = setTimeout(() => ok(fallback), ms);
  });
  try {
    return await Promise.race([promise, limit]);
  } finally {
    clearTimeout(timer);
  }
}

function canConnect(port) {
  return new Promise((ok) => {
    const socket = connect({ host: '127.0.0.1', port });
    socket.once('connect', () => {
      socket.destroy();
      ok(true);
    });
    socket.once('error', () => ok(false));
  });
}

/**
 * Polls `probe` until it returns a value other than undefined/false. Throws with `what` when
 * `limitMs` passes or `alive()` turns false.
 */
export async function waitFor(what, probe, { limitMs = STARTUP_LIMIT_MS, alive = () => true, stepMs = 50 } = {}) {
  const end = Date.now() + limitMs;
  let last;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined && value !== false) return value;
    } catch (error) {
      last = error;
    }
    if (!alive()) throw new Error(`gave up waiting for ${what}: the program is gone`);
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}${last?.message ? `: ${last.message}` : ''}`);
    await sleep(stepMs);
  }
}

// Process groups still running; a test process that ends early takes them along.
const liveGroups = new Set();
process.on('exit', () => {
  for (const pgid of liveGroups) {
    try {
      process.kill(-pgid, 'SIGKILL');
    } catch {
      /* gone */
    }
  }
});

function spawnLogged(command, args, { env, logName }) {
  const child = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
  if (child.pid) liveGroups.add(child.pid);
  const log = createWriteStream(join(artifactsDir, logName));
  let text = '';
  const take = (chunk) => {
    log.write(chunk);
    text = (text + chunk.toString()).slice(-20_000);
  };
  child.stdout.on('data', take);
  child.stderr.on('data', take);
  const exited = new Promise((ok) => {
    child.once('exit', (code, signal) => ok({ code, signal }));
    child.once('error', (error) => ok({ code: null, signal: null, error }));
  });
  // Helpers may keep the output pipes open past the program's own exit.
  child.once('close', () => log.end());
  let running = true;
  exited.then(() => {
    running = false;
  });
  return { child, exited, output: () => text, running: () => running };
}

// Members of a process group that still run; zombies wait for a slow reaper and do not count.
async function liveMembers(pgid) {
  let count = 0;
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, 'utf8').catch(() => '');
    // Fields after the command name: state, ppid, pgrp, ...
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(fields[2]) === pgid && fields[0] !== 'Z' && fields[0] !== 'X') count++;
  }
  return count;
}

// Ends a process group this harness started, helpers included: politely, then for sure.
async function endGroup(proc) {
  const pgid = proc.child.pid;
  const signalGroup = (signal) => {
    try {
      process.kill(-pgid, signal);
    } catch {
      /* the group is gone */
    }
  };
  signalGroup('SIGTERM');
  const end = Date.now() + EXIT_LIMIT_MS;
  while ((await liveMembers(pgid)) > 0 && Date.now() < end) await sleep(50);
  if ((await liveMembers(pgid)) > 0) signalGroup('SIGKILL');
  liveGroups.delete(pgid);
  return proc.exited;
}

/**
 * One running program with a WebDriver session on its window.
 *
 * options.files: {relativePath: string|Buffer} written below the application data folder
 *   ($XDG_DATA_HOME/de.tamor.TamorLink) before the start.
 * options.name: names the log files in testing/.state/e2e.
 * options.env: variables set (string) or removed (null) for the program only, e.g. its locale.
 * options.root: the folders of an earlier start (app.dirs.root after app.stop({ keep: true })),
 *   to start again on the same stored data.
 * options.binary: the program to start, when not hostBinary().
 */
export async function startHost({ files = {}, name = 'host', env: extraEnv = {}, root: reuse = null, binary = hostBinary() } = {}) {
  await mkdir(artifactsDir, { recursive: true });
  const root = reuse ?? (await mkdtemp(join(tmpdir(), 'tamorlink-e2e-')));
  const dirs = {
    root,
    data: join(root, 'data'),
    state: join(root, 'state'),
    cache: join(root, 'cache'),
    config: join(root, 'config'),
    runtime: join(root, 'runtime'),
  };
  dirs.appData = join(dirs.data, APP_ID);
  for (const dir of Object.values(dirs)) await mkdir(dir, { recursive: true, mode: 0o700 });
  for (const [relative, content] of Object.entries(files)) {
    const path = join(dirs.appData, relative);
    await mkdir(dirname(path), { recursive: true });
    await writeFile(path, content);
  }

  const inspectorPort = await freePort();
  const env = {
    ...process.env,
    TAMORLINK_AUTOMATION: '1',
    WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`,
    XDG_DATA_HOME: dirs.data,
    XDG_STATE_HOME: dirs.state,
    XDG_CACHE_HOME: dirs.cache,
    XDG_CONFIG_HOME: dirs.config,
    XDG_RUNTIME_DIR: dirs.runtime,
    NO_AT_BRIDGE: '1',
  };
  delete env.WAYLAND_DISPLAY;
  for (const [key, value] of Object.entries(extraEnv)) {
    if (value === null) delete env[key];
    else env[key] = value;
  }
  if (!env.DISPLAY) throw new Error('DISPLAY is not set: run the end-to-end tests through testing/run-e2e.sh');

  const host = spawnLogged(binary, [], { env, logName: `${name}.log` });
  let driverProc;
  const app = {
    dirs,
    host,
    get pid() {
      return host.child.pid;
    },
    driver: null,
    /** Resolves with {code, signal} once the program has ended. */
    exited: host.exited,
    running: host.running,
    output: host.output,
  };

  try {
    await waitFor('the program to open its inspector port', () => canConnect(inspectorPort), {
      alive: host.running,
    });
    const driverPort = await freePort();
    driverProc = spawnLogged('WebKitWebDriver', [`--port=${driverPort}`, `--target=127.0.0.1:${inspectorPort}`], {
      env: process.env,
      logName: `${name}.webdriver.log`,
    });
    await waitFor('WebKitWebDriver to listen', () => canConnect(driverPort), { alive: driverProc.running });
    app.session = async () => {
      app.driver = await new Builder()
        .usingServer(`http://127.0.0.1:${driverPort}`)
        .withCapabilities({ browserName: 'tamorlink', 'webkitgtk:browserOptions': {} })
        .build();
      await app.driver.manage().setTimeouts({ script: 30_000, pageLoad: 30_000 });
    };
    await app.session();
    await waitForStartPage(app);
  } catch (error) {
    // A failed restart keeps the earlier run's folders.
    await stopHost(app, driverProc, reuse !== null);
    error.message += `\n--- program output ---\n${host.output()}`;
    throw error;
  }

  app.invoke = (cmd, args) => invoke(app.driver, cmd, args);
  app.screenshot = (fileName) => screenshot(app.driver, fileName);
  app.windowId = () => xWindowOf(app.pid);
  /** A new WebDriver session on the window, as after its web process was replaced. */
  app.reattach = async () => {
    await within(app.driver.quit().catch(() => {}), 5_000);
    await app.session();
  };
  /** Ends the program; with keep, its folders stay for a later start with the same root. */
  app.stop = ({ keep = false } = {}) => stopHost(app, driverProc, keep);
  /**
   * Kills the program's whole process group at once, as a power loss would, and ends its WebDriver;
   * the folders stay for a start with `root`.
   */
  app.kill = async () => {
    try {
      process.kill(-host.child.pid, 'SIGKILL');
    } catch {
      /* already gone */
    }
    await host.exited;
    liveGroups.delete(host.child.pid);
    app.driver = null;
    if (driverProc) await endGroup(driverProc);
  };
  /** Waits for the program to end by itself. */
  app.waitForExit = async (limitMs = EXIT_LIMIT_MS) => {
    const result = await within(host.exited, limitMs);
    if (!result) throw new Error('the program did not end');
    return result;
  };
  /** Ends the program the way the client does after the user confirmed; {code, signal}. */
  app.closeFromPage = async () => {
    await inPage(
      app.driver,
      `setTimeout(() => window.__HOST_INTERNALS__.invoke('plugin:window|destroy', { label: 'main' }), 50);
       return true;`,
    );
    return app.waitForExit();
  };
  return app;
}

/**
 * startHost on a copy of the program alone in a folder, so without its web process extension:
 * the page then calls through script messages and requests to the own scheme.
 */
export async function startHostWithoutExtension(options = {}) {
  const folder = await mkdtemp(join(tmpdir(), 'tamorlink-alone-'));
  const binary = join(folder, basename(hostBinary()));
  try {
    await copyFile(hostBinary(), binary);
    const app = await startHost({ ...options, binary });
    const stop = app.stop;
    app.stop = async (how) => {
      await stop(how);
      await rm(folder, { recursive: true, force: true });
    };
    return app;
  } catch (error) {
    await rm(folder, { recursive: true, force: true });
    throw error;
  }
}

async function stopHost(app, driverProc, keep = false) {
  if (app.driver) {
    // The session's end may outlive a program that already quit; it only has to not hang.
    await within(app.driver.quit().catch(() => {}), 5_000);
    app.driver = null;
  }
  await endGroup(app.host);
  if (driverProc) await endGroup(driverProc);
  if (keep) return;
  // Web processes outside the group may still be writing caches for a moment.
  await rm(app.dirs.root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}

/** Waits until the client frame has left its loading view and shows a page; its first heading. */
export async function waitForStartPage(app) {
  return waitFor(
    'the start page',
    () =>
      app.driver.executeScript(
        `const frame = document.querySelector('client-app');
         const page = frame && !frame.querySelector('client-loading') ? frame.querySelector('ion-router-outlet .ion-page') : null;
         const h = page?.querySelector('h1, h2');
         return document.readyState === 'complete' && location.origin === ${JSON.stringify(OWN_ORIGIN)} &&
           h && h.textContent.trim() !== '' ? h.textContent.trim() : false;`,
      ),
    { alive: app.host.running },
  );
}

/** Calls a host command from the page: {ok: true, value} or {ok: false, error}. */
export async function invoke(driver, cmd, args = {}) {
  const text = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const out = (o) => { try { done(JSON.stringify(o)); } catch (e) { done(JSON.stringify({ ok: false, error: String(o.error ?? o.value) })); } };
     window.__HOST_INTERNALS__.invoke(arguments[0], arguments[1]).then(
       (value) => out({ ok: true, value: value === undefined ? null : value }),
       (error) => out({ ok: false, error: error instanceof Error ? error.message : error }));`,
    cmd,
    args,
  );
  return JSON.parse(text);
}

/** Runs an async page function body; `done(value)` ends it. Values travel as JSON. */
export async function inPage(driver, body, ...args) {
  const text = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const reply = (v) => done(JSON.stringify(v === undefined ? null : v));
     (async (...args) => { ${body} })(...Array.prototype.slice.call(arguments, 0, -1))
       .then(reply, (e) => reply({ thrown: e instanceof Error ? e.message : String(e) }));`,
    ...args,
  );
  return JSON.parse(text);
}

/**
 * A PNG of the window after two fresh frames (the driver's own is otherwise often stale). The
 * driver waits for the page's next paint, and WebKit's own renderer paints only what changed: a
 * transparent pixel changes colour on every frame until the shot is taken, so a still page paints too.
 */
export async function screenshot(driver, fileName) {
  await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const pixel = document.createElement('div');
     pixel.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:2147483647;';
     let frames = 0;
     const pulse = () => {
       pixel.style.backgroundColor = frames++ % 2 ? 'rgba(0, 0, 0, 0)' : 'rgba(255, 255, 255, 0)';
       window.__e2eScreenshotPulse.frame = requestAnimationFrame(pulse);
       if (frames === 3) done();
     };
     window.__e2eScreenshotPulse = { pixel, frame: 0 };
     document.documentElement.append(pixel);
     pulse();`,
  );
  let png;
  try {
    png = Buffer.from(await driver.takeScreenshot(), 'base64');
  } finally {
    // The page may have gone meanwhile, and its pixel with it.
    await driver
      .executeScript(
        `const pulse = window.__e2eScreenshotPulse;
         if (pulse) { cancelAnimationFrame(pulse.frame); pulse.pixel.remove(); delete window.__e2eScreenshotPulse; }`,
      )
      .catch(() => {});
  }
  if (fileName) {
    await mkdir(artifactsDir, { recursive: true });
    await writeFile(join(artifactsDir, fileName), png);
  }
  return png;
}

/** The program's visible top-level X window. */
export async function xWindowOf(pid) {
  return waitFor('the program window', async () => {
    const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid)]);
    const ids = stdout.split(/\s+/).filter(Boolean);
    return ids.length ? ids[ids.length - 1] : false;
  });
}

/** Size and title of an X window as the X server knows them. */
export async function xWindowInfo(windowId) {
  const { stdout: geometry } = await run('xdotool', ['getwindowgeometry', '--shell', windowId]);
  const { stdout: name } = await run('xdotool', ['getwindowname', windowId]);
  const fields = Object.fromEntries(geometry.trim().split('\n').map((line) => line.split('=')));
  return { width: Number(fields.WIDTH), height: Number(fields.HEIGHT), title: name.replace(/\n$/, '') };
}

export async function screenSize() {
  const { stdout } = await run('xdotool', ['getdisplaygeometry']);
  const [width, height] = stdout.trim().split(/\s+/).map(Number);
  return { width, height };
}

/** A close request through the window manager, as a person's click on the close button sends. */
export async function requestWindowClose(windowId) {
  await run('wmctrl', ['-i', '-c', windowId]);
}

/**
 * Adds a frame to the page and returns what its script reports through `report(value)`.
 * Without `src`, the script runs as the frame's inline document.
 */
export async function frameReport(driver, attributes, script) {
  const result = await inPage(
    driver,
    `const [attributes, script] = args;
     const frame = document.createElement('iframe');
     for (const [key, value] of Object.entries(attributes)) frame.setAttribute(key, value);
     if (!attributes.src) {
       frame.srcdoc = '<!doctype html><script>const report = (v) => parent.postMessage({ frameReport: v }, "*");' +
         script + '<\\/script>';
     }
     const got = await new Promise((ok) => {
       const timer = setTimeout(() => ok({ noReport: true }), 20000);
       window.addEventListener('message', function on(event) {
         if (event.source !== frame.contentWindow || !event.data || !('frameReport' in event.data)) return;
         clearTimeout(timer);
         window.removeEventListener('message', on);
         ok(event.data.frameReport);
       });
       document.body.appendChild(frame);
     });
     frame.remove();
     return got;`,
    attributes,
    script,
  );
  assert.equal(result?.noReport, undefined, 'the frame never reported');
  return result;
}

const HANDLER_ID = 'tamorlink-e2e-url-recorder.desktop';
const SCHEMES = ['http', 'https', 'mailto', 'tel'];

/**
 * Makes a desktop entry that appends each URL it is given to a file the default handler of the
 * link schemes, in the program's own fresh XDG folders: what the desktop would launch is then
 * visible to the test.
 */
export async function registerUrlRecorder(dirs) {
  const log = join(dirs.root, 'opened-urls.txt');
  const script = join(dirs.root, 'record-url.sh');
  await writeFile(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  await chmod(script, 0o755);
  await mkdir(join(dirs.data, 'applications'), { recursive: true });
  await writeFile(
    join(dirs.data, 'applications', HANDLER_ID),
    [
      '[Desktop Entry]',
      'Type=Application',
      'Name=URL recorder',
      `Exec=${script} %u`,
      'NoDisplay=true',
      `MimeType=${SCHEMES.map((s) => `x-scheme-handler/${s};`).join('')}`,
      '',
    ].join('\n'),
  );
  await writeFile(
    join(dirs.config, 'mimeapps.list'),
    ['[Default Applications]', ...SCHEMES.map((s) => `x-scheme-handler/${s}=${HANDLER_ID}`), ''].join('\n'),
  );
  return async () => (await readFile(log, 'utf8').catch(() => '')).split('\n').filter(Boolean);
}
