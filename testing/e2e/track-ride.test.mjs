// The "Track ride" page in the real program over a replayed track that passes two stations, with
// the sync-server fake and the tile service: a ride from the configuration to Stop with the end
// station found by the search, a ride killed mid-way and ended from the dialog after the restart,
// and Start without any stored station.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { RAILWAY_TILE_KEY, startTileService } from '../tile-service/tile-service.mjs';
import { OWN_ORIGIN, startHost, waitFor } from './harness.mjs';
import { address, click, waitForAddress } from './login-steps.mjs';
import { seedPersonalizedDevice } from './seed.mjs';
import {
  cancelStation,
  chooseLocoTypes,
  closeSelectPopover,
  confirmStation,
  continueDialog,
  enterTrainNumber,
  passingTrack,
  rideStatus,
  searchStation,
  stationModal,
  waitForStationModal,
} from './track-ride-steps.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
const LIMIT = { timeout: 400_000 };

const text = (app, css) => app.driver.executeScript(`return document.querySelector(arguments[0])?.textContent.replace(/\\s+/g, ' ').trim() ?? null;`, css);

describe('the track-ride page', LIMIT, () => {
  let fake;
  let tiles;
  let app;
  let track;
  const dana = () => fake.data.users[0];
  const rides = () => Object.values(fake.data.rides ?? {});

  async function openTrackRide(name) {
    dana().language = 'en';
    app = await startHost({ name, env: { TAMORLINK_POSITION_REPLAY: track } });
    await waitForAddress(app, '/login/server');
    await seedPersonalizedDevice(app, fake, dana(), { deviceIdCode: `e2e-${name}`, secret: `secret-${name}`, lang: 'en' });
    await app.driver.get(`${OWN_ORIGIN}/initial-sync`);
    await waitFor('the first run to end', async () => (await address(app)).startsWith('/home'), { alive: app.running, limitMs: 60_000 });
    await app.driver.get(`${OWN_ORIGIN}/track-ride`);
    await waitForAddress(app, '/track-ride');
  }

  const coordinatesStored = (count) =>
    waitFor(`${count} coordinates stored`, async () => ((await rideStatus(app))?.coordinates ?? 0) >= count, { alive: app.running, limitMs: 90_000 });

  /** Start with the nearest station taken as preselected; what the list offered. */
  async function startAtNearest() {
    await click(app, '#track-ride-start:not([disabled])');
    const offered = await waitFor('the nearby stations', async () => {
      const modal = await stationModal(app);
      return modal?.rows.length ? modal : false;
    }, { alive: app.running, limitMs: 30_000 });
    await confirmStation(app);
    await waitFor('the ride to run', async () => (await rideStatus(app)) !== null, { alive: app.running, limitMs: 30_000 });
    return offered;
  }

  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ data: demoData(), actions: allActions, port: 443 });
    tiles = await startTileService();
    track = await passingTrack(200);
  });
  afterEach(async () => {
    await app?.stop();
    app = undefined;
    fake.data = demoData();
    fake.reset();
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
    await tiles?.close();
  });

  test('from the configuration to Stop: nearby start, tiles with the key, Pause greys, the end station by search', async () => {
    await openTrackRide('track-ride-journey');
    assert.equal(await waitFor('the Start button', async () => (await text(app, '#track-ride-start')) ?? false, { alive: app.running }), 'Start');
    assert.equal(await app.driver.executeScript(`return document.querySelector('#track-ride-start').disabled;`), true, 'no train number yet');
    await enterTrainNumber(app, 4711);
    await chooseLocoTypes(app, ['BR 146 (Elektrolok)', 'BR 101']);
    // Two chosen: the third is disabled.
    await click(app, '#track-ride-loco-types ion-select:not([disabled])');
    const options = await waitFor('the type options', () =>
      app.driver.executeScript(`
        const boxes = [...document.querySelectorAll('ion-popover.select-popover ion-checkbox')];
        return boxes.length ? boxes.map((box) => [box.textContent.trim(), box.checked, box.disabled]) : false;`),
    { alive: app.running });
    assert.deepEqual(options, [
      ['BR 146 (Elektrolok)', true, false],
      ['BR 218 (Diesellok)', false, true],
      ['BR 101', true, false],
    ]);
    await closeSelectPopover(app);

    const offered = await startAtNearest();
    assert.equal(offered.title, 'Select start station');
    assert.deepEqual(offered.rows.map((row) => row.replace(/ \d+ m$/, '')), ['AH – Hafenkante', 'AKM – Kaimauer']);
    assert.match(offered.rows[1], / 48\d m$/);
    assert.deepEqual(offered.selected, ['AH']);

    await coordinatesStored(4);
    assert.match(await text(app, '#track-ride-duration'), /^00:00´\d\d$/);
    assert.match(await text(app, '#track-ride-distance'), /^0\.\d\d$/);
    const railway = await waitFor('transport tiles', () => {
      const seen = tiles.requests().filter((r) => r.path.startsWith('/transport/'));
      return seen.length > 0 ? seen : false;
    }, { limitMs: 30_000 });
    for (const request of railway) {
      assert.equal(request.query, `?apikey=${RAILWAY_TILE_KEY}`);
      assert.equal(request.status, 200);
    }
    const drawn = await app.driver.executeScript(`return document.querySelectorAll('client-pages-track-ride-map .leaflet-container canvas').length;`);
    assert.ok(drawn >= 1, 'the track and the position are drawn on a canvas');

    await click(app, '#track-ride-pause:not([disabled])');
    await waitFor('the paused view', async () => (await rideStatus(app))?.paused === true, { alive: app.running });
    assert.equal(await text(app, '#track-ride-pause'), 'Continue');
    const look = await app.driver.executeScript(`
      const style = getComputedStyle(document.querySelector('#track-ride-drive .drive-map'));
      return [style.filter, style.opacity];`);
    assert.deepEqual(look, ['grayscale(1)', '0.3']);
    await app.screenshot('track-ride-paused.png');
    await click(app, '#track-ride-pause:not([disabled])');
    await waitFor('the ride going on', async () => (await rideStatus(app))?.paused === false, { alive: app.running });

    // The end station by the search: "müh" finds names after codes, marked.
    await click(app, '#track-ride-stop:not([disabled])');
    await click(app, 'ion-alert.confirmation-alert button.confirm-button');
    await waitForStationModal(app, 'the end station selection');
    await searchStation(app, 'müh', 'AMW');
    const found = await stationModal(app);
    assert.equal(found.title, 'Select end station');
    assert.deepEqual(found.rows, ['AMW – Mühlenweg', 'MOM – Obermühle']);
    assert.equal(await app.driver.executeScript(`return document.querySelector('ion-modal.track-ride-modal .station-name mark')?.textContent;`), 'Müh');
    await confirmStation(app);
    await waitFor('the stop', async () => (await rideStatus(app)) === null, { alive: app.running, limitMs: 30_000 });

    const [ride] = await waitFor('the end station at the fake', () => (rides().length === 1 && rides()[0].end ? rides() : false), { limitMs: 60_000 });
    assert.equal(ride.trainNumber, '4711');
    assert.deepEqual(ride.locomotionType, [146, 101]);
    assert.equal(ride.start.name, 'Hafenkante');
    assert.equal(ride.end.name, 'Mühlenweg');
  });

  test('killed mid-ride: after the restart the dialog, "End ride", cancel, the dialog again, a station', async () => {
    await openTrackRide('track-ride-kill');
    await enterTrainNumber(app, 815);
    await startAtNearest();
    await coordinatesStored(3);
    const root = app.dirs.root;
    process.kill(app.pid, 'SIGKILL');
    await app.stop({ keep: true });

    app = await startHost({ name: 'track-ride-kill-restarted', root, env: { TAMORLINK_POSITION_REPLAY: track } });
    await waitForAddress(app, '/track-ride');
    const info = await waitFor('the unfinished-ride dialog', async () => (await continueDialog(app)) ?? false, { alive: app.running, limitMs: 60_000 });
    assert.match(info, /^Started on [A-Z][a-z]{2} \d{1,2}, \d{4}, \d{1,2}:\d{2}:\d{2}\s[AP]M in Hafenkante$/);
    await click(app, 'ion-modal.track-ride-modal .continue-ride-end');
    await waitForStationModal(app, 'the end station selection');
    await cancelStation(app);
    await waitFor('the dialog again', async () => (await continueDialog(app)) !== null && (await stationModal(app)) === null, { alive: app.running, limitMs: 30_000 });
    await click(app, 'ion-modal.track-ride-modal .continue-ride-end');
    await waitForStationModal(app, 'the end station selection');
    await searchStation(app, 'awk', 'AWK');
    await confirmStation(app);

    const [ride] = await waitFor('the ended ride at the fake', () => (rides().length === 1 && rides()[0].end ? rides() : false), { limitMs: 60_000 });
    assert.equal(ride.trainNumber, '815');
    assert.equal(ride.end.name, 'Wendekreis');
    assert.ok(Object.keys(ride.coordinates).length >= 3);
    assert.equal(await rideStatus(app), null);
    assert.equal(await continueDialog(app), null, 'offered once');
  });

  test('no stations stored: Start shows the alert and no station selection', async () => {
    fake.data.stations = { version: 'none', geoStations: [] };
    await openTrackRide('track-ride-no-stations');
    await enterTrainNumber(app, 42);
    await click(app, '#track-ride-start:not([disabled])');
    const alert = await waitFor('the alert', async () => (await text(app, 'ion-alert.confirmation-alert')) ?? false, { alive: app.running, limitMs: 30_000 });
    assert.match(alert, /No stations found.*Please run a synchronization\..*OK/);
    assert.equal(await stationModal(app), null);
    await click(app, 'ion-alert.confirmation-alert button');
    await waitFor('the alert to close', async () => (await text(app, 'ion-alert.confirmation-alert')) === null, { alive: app.running });
    assert.equal(await rideStatus(app), null);
  });
});
