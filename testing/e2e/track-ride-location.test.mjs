// The location service through the "Track ride" page of the real program, over replayed tracks:
// asking for access, the denied path through the settings and a focus change, the stream running
// only while a ride records, and the page lost while streaming, with a ride and without.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { inPage, startHost, waitFor } from './harness.mjs';
import { click, waitForAddress } from './login-steps.mjs';
import { KV, seedAndReload, seededIdentity, seededUser } from './seed.mjs';
import { continueDialog, rideStatus, startRide, streamStartsAnew } from './track-ride-steps.mjs';
import { clientBack, killWebProcess } from './web-process-steps.mjs';

const LIMIT = { timeout: 300_000 };
const run = promisify(execFile);

// 12 m apart every 100 ms (or more): each position passes the ride's filter.
const STEP = 0.000108;
const latitudeOf = (i) => 53 + i * STEP;

async function replayFile(header, count, afterMs) {
  const folder = await mkdtemp(join(tmpdir(), 'tamorlink-replay-'));
  const file = join(folder, 'track.jsonl');
  const lines = [{ replay: header }, ...Array.from({ length: count }, (_, i) => ({ lat: latitudeOf(i), lon: 10, accuracy: 4, afterMs }))];
  await writeFile(file, lines.map((line) => JSON.stringify(line)).join('\n') + '\n');
  return file;
}

/** What the page shows: the access view's text and button, and whether the ride controls show. */
const pageState = (app) =>
  app.driver.executeScript(`
    const text = (id) => document.getElementById(id)?.innerText.trim() ?? null;
    return {
      access: text('location-access-text'),
      button: text('location-access-button'),
      failed: text('location-access-failed'),
      controls: !!document.querySelector('client-pages-track-ride-header-controls #track-ride-start, client-pages-track-ride-header-controls #track-ride-stop'),
    };`);

const settled = (app, what, check) =>
  waitFor(what, async () => {
    const state = await pageState(app);
    return check(state) ? state : false;
  }, { alive: app.running, limitMs: 60_000 });

const buffered = async (app) => (await app.invoke('get_pending_locations', { afterSequence: 0 })).value.length;

/** The latitudes of the stored ride's coordinates, in order. */
const storedLatitudes = (app) =>
  inPage(
    app.driver,
    `${KV}
     const keys = (await run('readonly', (store) => store.getAllKeys())).filter((key) => key.includes('trackedRideCoordinates_'));
     keys.sort((a, b) => Number(a.split('_').at(-1)) - Number(b.split('_').at(-1)));
     const all = [];
     for (const key of keys) all.push(...(await run('readonly', (store) => store.get(key))).map((c) => c.latitude));
     db.close();
     return all;`,
  );

/**
 * After the start's own position, the stored coordinates are the track's positions from one on,
 * each once, in order, to the last. (The stream stops while the start station is chosen, and the
 * replay plays its track from the beginning at each start.)
 */
async function assertWholeTail(app, count) {
  const [, ...rest] = (await storedLatitudes(app)).map((lat) => Math.round((lat - 53) / STEP));
  assert.ok(rest.length >= 20, `${rest.length} positions after the start`);
  assert.deepEqual(rest, Array.from({ length: count - rest[0] }, (_, i) => rest[0] + i));
  return rest.length + 1;
}

/** The ride's view stops growing: the track has ended. */
async function trackEnded(app) {
  let last = -1;
  await waitFor('the end of the track', async () => {
    const now = (await rideStatus(app))?.coordinates ?? 0;
    const still = now === last && now > 0;
    last = now;
    if (still) await new Promise((resolve) => setTimeout(resolve, 1000));
    return still && ((await rideStatus(app))?.coordinates ?? 0) === now;
  }, { alive: app.running, limitMs: 120_000, stepMs: 1500 });
}

async function openTrackRide(header, count, afterMs) {
  const track = await replayFile(header, count, afterMs);
  const app = await startHost({ name: `track-ride-${header.access}-${count}`, env: { TAMORLINK_POSITION_REPLAY: track, LANG: 'en_US.UTF-8' } });
  await seedAndReload(app, seededUser({ syncDevice: { lastSyncTime: '2026-03-01T08:00:00Z' } }), {
    path: '/home',
    perUser: {
      'remote-identity': seededIdentity(),
      // The track's start is beside the one station.
      stations: [{ uopId: 1, idCode: 'AH', name: 'Hafenkante', lat: 53, lon: 10 }],
      stations_version: 'v1',
    },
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

  test('asks for access, then a ride records every position from its start on', async () => {
    const COUNT = 200;
    app = await openTrackRide({ access: 'prompt-required', grant: 'allowed', loop: false }, COUNT, 100);
    const asking = await settled(app, 'the access view', (s) => s.button !== null);
    assert.deepEqual(asking, {
      access: 'Location access is required to track a ride.',
      button: 'Allow location access',
      failed: null,
      controls: false,
    });
    await click(app, '#location-access-button');
    await settled(app, 'the ride controls', (s) => s.controls);
    // The configuration alone asks for no position.
    assert.equal(await buffered(app), 0);
    await startRide(app, 4711);
    await trackEnded(app);
    const stored = await assertWholeTail(app, COUNT);
    assert.equal((await rideStatus(app)).coordinates, stored);
    assert.equal(await buffered(app), 0, 'every position acknowledged');
    await app.screenshot('track-ride-positions.png');
  });

  test('the stream runs while a ride records, on other pages too, and stops with the pause', async () => {
    app = await openTrackRide({ access: 'allowed', loop: true }, 5, 200);
    await settled(app, 'the ride controls', (s) => s.controls);
    await startRide(app, 4711);
    const coordinatesStored = async () =>
      (await inPage(app.driver, `${KV} const keys = await run('readonly', (store) => store.getAllKeys()); const key = keys.find((k) => /trackedRide_[^_]+$/.test(k)); const ride = key ? await run('readonly', (store) => store.get(key)) : null; db.close(); return ride?.coordinateCount ?? 0;`));
    await openFromMenu(app, 'Favorites');
    await waitFor('another page', async () => !(await app.driver.executeScript('return location.pathname;')).startsWith('/track-ride'));
    const left = await coordinatesStored();
    await waitFor('the ride growing on another page', async () => (await coordinatesStored()) > left + 2, { alive: app.running, limitMs: 60_000 });

    await openFromMenu(app, 'Record a trip');
    await waitForAddress(app, '/track-ride');
    await click(app, '#track-ride-pause:not([disabled])');
    await waitFor('the pause', async () => (await rideStatus(app))?.paused === true, { alive: app.running });
    // The stop drains what came before it.
    await waitFor('the drain after the stop', async () => (await buffered(app)) === 0, { alive: app.running, limitMs: 10_000 });
    await new Promise((resolve) => setTimeout(resolve, 1500));
    assert.equal(await buffered(app), 0);
    assert.equal(await streamStartsAnew(app), true);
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
    await settled(app, 'the ride controls after the focus change', (s) => s.controls);
  });

  // [case, how the page goes]
  const pageLosses = [
    [
      'a reload',
      async () => {
        // The moment a new coordinate shows.
        await app.driver.executeScript(`
          const view = document.getElementById('track-ride-drive');
          new MutationObserver(() => {
            sessionStorage.setItem('reloaded', '1');
            location.reload();
          }).observe(view, { attributes: true, attributeFilter: ['data-coordinates'] });`);
        await waitFor('the reload', async () => (await app.driver.executeScript(`return sessionStorage.getItem('reloaded');`)) === '1' || false, { alive: app.running });
      },
    ],
    ['a lost web process', async () => clientBack(app, await killWebProcess(app))],
  ];

  test('a reload or a lost web process while recording loses no position', async () => {
    const COUNT = 100;
    for (const [name, losePage] of pageLosses) {
      await app?.stop();
      app = await openTrackRide({ access: 'allowed', loop: false }, COUNT, 250);
      await settled(app, `${name}: the ride controls`, (s) => s.controls);
      await startRide(app, 4711);
      await waitFor(`${name}: the first positions`, async () => ((await rideStatus(app))?.coordinates ?? 0) >= 8, { alive: app.running, limitMs: 60_000 });
      await losePage();
      await waitForAddress(app, '/track-ride');
      await waitFor(`${name}: the unfinished-ride dialog`, async () => (await continueDialog(app)) !== null, { alive: app.running, limitMs: 60_000 });
      // The stream ran on without a page: what came meanwhile waits in the host.
      assert.ok((await buffered(app)) > 0, name);
      await click(app, 'ion-modal.track-ride-modal .continue-ride-continue');
      await trackEnded(app);
      // Positions delivered but not acknowledged when the page went come again: the ride keeps them once.
      await assertWholeTail(app, COUNT);
      assert.equal(await buffered(app), 0, name);
    }
  });

  test('a reload or a lost web process with no ride recording stops the stream the page before left running', async () => {
    app = await openTrackRide({ access: 'allowed', loop: true }, 5, 200);
    const lastSequence = async () => (await app.invoke('get_pending_locations', { afterSequence: 0 })).value.at(-1)?.sequence ?? 0;
    // [case, how the page goes]
    const cases = [
      [
        'a reload',
        async () => {
          await app.driver.executeScript('window.before = true; location.reload();');
          await waitFor('the reload', async () => (await app.driver.executeScript('return !window.before && !!window.__HOST_INTERNALS__;').catch(() => false)) || false, { alive: app.running });
        },
      ],
      ['a lost web process', async () => clientBack(app, await killWebProcess(app))],
    ];
    await settled(app, 'the ride controls', (s) => s.controls);
    for (const [name, losePage] of cases) {
      assert.equal((await app.invoke('start_location_stream')).ok, true);
      await waitFor(`${name}: positions`, async () => (await lastSequence()) > 0, { alive: app.running });
      await losePage();
      await waitFor(`${name}: the stream to stop`, async () => {
        const before = await lastSequence();
        await new Promise((resolve) => setTimeout(resolve, 1000));
        return before > 0 && (await lastSequence()) === before;
      }, { alive: app.running, limitMs: 30_000 });
      assert.equal(await streamStartsAnew(app), true, name);
    }
  });
});
