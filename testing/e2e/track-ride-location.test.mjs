// The location service through the "Track ride" page of the real program, over replayed tracks:
// asking for access, the denied path through the settings and a focus change, the stream ending
// with the page, and a reload while streaming.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { startHost, waitFor } from './harness.mjs';
import { click, waitForAddress } from './login-steps.mjs';
import { seedAndReload, seededIdentity, seededUser } from './seed.mjs';

const LIMIT = { timeout: 180_000 };
const run = promisify(execFile);

async function replayFile(header, count, afterMs) {
  const folder = await mkdtemp(join(tmpdir(), 'tamorlink-replay-'));
  const file = join(folder, 'track.jsonl');
  const lines = [{ replay: header }, ...Array.from({ length: count }, (_, i) => ({ lat: 53 + i / 1000, lon: 10, accuracy: 4, afterMs }))];
  await writeFile(file, lines.map((line) => JSON.stringify(line)).join('\n') + '\n');
  return file;
}

/** What the page shows: the access view's text and button, or the position line and its count. */
const pageState = (app) =>
  app.driver.executeScript(`
    const text = (id) => document.getElementById(id)?.innerText.trim() ?? null;
    const line = document.getElementById('track-ride-position');
    return {
      access: text('location-access-text'),
      button: text('location-access-button'),
      failed: text('location-access-failed'),
      position: line ? line.innerText.trim() : null,
      count: line ? Number(line.dataset.count) : null,
    };`);

const settled = (app, what, check) =>
  waitFor(what, async () => {
    const state = await pageState(app);
    return check(state) ? state : false;
  }, { alive: app.running, limitMs: 60_000 });

const buffered = async (app) => (await app.invoke('get_pending_locations', { afterSequence: 0 })).value.length;

async function openTrackRide(header, count, afterMs) {
  const track = await replayFile(header, count, afterMs);
  const app = await startHost({ name: `track-ride-${header.access}-${count}`, env: { TAMORLINK_POSITION_REPLAY: track, LANG: 'en_US.UTF-8' } });
  await seedAndReload(app, seededUser({ syncDevice: { lastSyncTime: '2026-03-01T08:00:00Z' } }), {
    path: '/home',
    perUser: { 'remote-identity': seededIdentity() },
  });
  await waitForAddress(app, '/home');
  await openFromMenu(app, 'Record a trip');
  await waitForAddress(app, '/track-ride');
  return app;
}

/** Clicks the side menu's entry with that label, as a person leaves one page for another. */
async function openFromMenu(app, label) {
  await waitFor(`the menu entry ${label}`, async () => {
    const item = await app.driver.executeScript(
      `return [...document.querySelectorAll('tamorlink-ui-components-side-menu-item')]
         .find((entry) => entry.querySelector('ion-label')?.textContent.trim() === arguments[0])?.querySelector('ion-item') ?? false;`,
      label,
    );
    if (!item) return false;
    await item.click();
    return true;
  }, { alive: app.running });
}

describe('the track-ride page over the location service', LIMIT, () => {
  let app;
  afterEach(async () => {
    await app?.stop();
    app = null;
  });

  test('asks for access, then shows every position of the track', async () => {
    app = await openTrackRide({ access: 'prompt-required', grant: 'allowed', loop: false }, 25, 100);
    const asking = await settled(app, 'the access view', (s) => s.button !== null);
    assert.deepEqual(asking, {
      access: 'Location access is required to track a ride.',
      button: 'Allow location access',
      failed: null,
      position: null,
      count: null,
    });
    await click(app, '#location-access-button');
    const done = await settled(app, 'all 25 positions', (s) => s.count === 25);
    assert.match(done.position, /^Position 53\.02400, 10\.00000 \(± 4 m, \d+ s ago\), 25 received$/);
    assert.equal(await buffered(app), 0, 'every position acknowledged');
    await app.screenshot('track-ride-positions.png');
  });

  test('leaving the page stops a looping track: nothing new is buffered', async () => {
    app = await openTrackRide({ access: 'allowed', loop: true }, 5, 100);
    await settled(app, 'positions arriving', (s) => s.count > 5);
    await openFromMenu(app, 'Favorites');
    await waitFor('another page', async () => !(await app.driver.executeScript('return location.pathname;')).startsWith('/track-ride'));
    // The stop drains what came before it.
    await waitFor('the drain after the stop', async () => (await buffered(app)) === 0, { alive: app.running, limitMs: 10_000 });
    await new Promise((resolve) => setTimeout(resolve, 1500));
    assert.equal(await buffered(app), 0);
    // A stream that still ran would keep its numbering on this start; a stopped one starts from 1.
    await app.invoke('start_location_stream');
    const [first] = await waitFor('a position of our own stream', async () => {
      const records = (await app.invoke('get_pending_locations', { afterSequence: 0 })).value;
      return records.length > 0 ? records : false;
    });
    await app.invoke('stop_location_stream');
    const pages = await app.driver.executeScript(`return [location.pathname, document.querySelectorAll('client-pages-track-ride-stand-in').length];`);
    assert.equal(first.sequence, 1, JSON.stringify(pages));
  });

  test('denied: opens the location settings, and the page follows once the window regains focus', async () => {
    app = await openTrackRide({ access: 'denied-by-user', settings: 'allowed', loop: true }, 5, 200);
    const denied = await settled(app, 'the denied view', (s) => s.button === 'Open location settings');
    assert.equal(denied.access, 'Location access was previously denied. It can be enabled in the app settings.');
    await click(app, '#location-access-button');
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal((await pageState(app)).button, 'Open location settings', 'nothing changes before the window comes back');

    // Another window takes the focus, as the settings would, then the program's window gets it back.
    const window = await app.windowId();
    const thief = spawn('xmessage', ['-name', 'settings-stand-in', 'settings'], { stdio: 'ignore' });
    try {
      const other = await waitFor('the other window', async () => {
        const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--classname', 'settings-stand-in']).catch(() => ({ stdout: '' }));
        return stdout.trim().split(/\s+/).filter(Boolean).at(-1) ?? false;
      });
      await run('xdotool', ['windowactivate', '--sync', other]).catch(() => {});
      await new Promise((resolve) => setTimeout(resolve, 500));
      await run('xdotool', ['windowactivate', '--sync', window]).catch(() => {});
    } finally {
      thief.kill();
    }
    await settled(app, 'positions after the focus change', (s) => s.count > 0);
  });

  test('a reload while streaming loses no position', async () => {
    const COUNT = 40;
    app = await openTrackRide({ access: 'allowed', loop: false }, COUNT, 250);
    await settled(app, 'the first positions', (s) => s.count >= 8);
    // Reload the moment a count is shown, noting it where the reload does not reach.
    await app.driver.executeScript(`
      const line = document.getElementById('track-ride-position');
      new MutationObserver(() => {
        sessionStorage.setItem('countAtReload', line.dataset.count);
        location.reload();
      }).observe(line, { attributes: true, attributeFilter: ['data-count'] });`);
    const before = await waitFor('the reload', async () => Number(await app.driver.executeScript(`return sessionStorage.getItem('countAtReload');`)) || false, { alive: app.running });
    await waitForAddress(app, '/track-ride');
    const last = await settled(app, 'the last position', (s) => s.position?.startsWith('Position 53.03900,'));
    const total = before + last.count;
    // A record delivered but not yet acknowledged when the page went comes again; none is missing.
    assert.ok(total >= COUNT && total <= COUNT + 1, `before ${before} + after ${last.count}`);
    assert.equal(await buffered(app), 0);
  });
});

