// Recording a ride in the real program over a replayed track, uploaded to the sync-server fake:
// while it runs and at its stop, after a kill, and by the next synchronisation run when the
// server refused it.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { coordinateIndexes } from '../sync-fake/actions/rides.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { OWN_ORIGIN, inPage, startHost, waitFor } from './harness.mjs';
import { address, click, waitForAddress } from './login-steps.mjs';
import { KV, seedPersonalizedDevice } from './seed.mjs';
import { chooseLocoTypes, continueDialog, passingTrack, rideStatus, startRide as startOnPage, stopRide as stopOnPage, streamStartsAnew } from './track-ride-steps.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
const DEVICE_ID = 'e2e-ride-device-1';
const SECRET = 'e2e-ride-secret-7a2d';
const SCOPE = '1001_7_';
const LIMIT = { timeout: 400_000 };

const readKey = (app, key) => inPage(app.driver, `${KV} const value = await run('readonly', (store) => store.get(args[0])); db.close(); return value ?? null;`, key);
const storedKeys = (app) => inPage(app.driver, `${KV} const keys = await run('readonly', (store) => store.getAllKeys()); db.close(); return keys.sort();`);

describe('ride recording', LIMIT, () => {
  let fake;
  let app;
  let track;
  const dana = () => fake.data.users[0];
  const rides = () => Object.values(fake.data.rides ?? {});

  /** Dana, personalised by a first synchronisation, on "Track ride". */
  async function startOnTrackRide(name) {
    dana().language = 'en';
    app = await startHost({ name, env: { TAMORLINK_POSITION_REPLAY: track } });
    await waitForAddress(app, '/login/server');
    await seedPersonalizedDevice(app, fake, dana(), { deviceIdCode: DEVICE_ID, secret: SECRET, lang: 'en' });
    await app.driver.get(`${OWN_ORIGIN}/initial-sync`);
    await waitFor('the first run to end', async () => (await address(app)).startsWith('/home'), { alive: app.running, limitMs: 60_000 });
    await openTrackRide();
  }

  async function openTrackRide() {
    await app.driver.get(`${OWN_ORIGIN}/track-ride`);
    await waitForAddress(app, '/track-ride');
  }

  async function startRide(trainNumber) {
    await chooseLocoTypes(app, ['BR 146 (Elektrolok)']);
    await startOnPage(app, trainNumber);
  }

  // Wherever the track has got to, the end station is found by the search.
  const stopRide = () => stopOnPage(app, { search: ['awk', 'AWK'] });
  const coordinatesStored = (count) =>
    waitFor(`${count} coordinates stored`, async () => ((await rideStatus(app))?.coordinates ?? 0) >= count, { alive: app.running, limitMs: 90_000 });

  /** The one ride at the fake, whole: Start, every idx from 0 once, End, nothing conflicting. */
  async function assertWholeAtFake(storedCount) {
    const [ride] = await waitFor('the end station at the fake', () => rides().length === 1 && rides()[0].end ? rides() : false, { limitMs: 60_000 });
    const indexes = coordinateIndexes(ride);
    assert.deepEqual(indexes, Array.from({ length: indexes.length }, (_, i) => i), 'contiguous from 0');
    assert.ok(indexes.length >= storedCount, `${indexes.length} of ${storedCount} coordinates`);
    assert.deepEqual(ride.conflicts, []);
    assert.equal(ride.start.name, 'Hafenkante');
    assert.deepEqual(ride.locomotionType, [146]);
    return ride;
  }

  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ data: demoData(), actions: allActions, port: 443 });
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
  });

  test('goes out while it runs, a hanging request again in the next window, and whole at its stop; then it is gone', async () => {
    await startOnTrackRide('ride-upload');
    fake.script('syncrideknowledge/coordinates', { hang: true });
    await startRide(4711);
    const [ride] = await waitFor('the start station at the fake', () => (rides()[0]?.start ? rides() : false), { limitMs: 30_000 });
    assert.equal(ride.trainNumber, '4711');

    // The first window sends nothing; the next one hangs for 30 s; the one after sends from idx 0 again.
    await waitFor('coordinates at the fake', () => coordinateIndexes(rides()[0]).length > 0, { limitMs: 150_000 });
    const sent = fake.requests('syncrideknowledge/coordinates').map((request) => JSON.parse(request.form.coordinates)[0].idx);
    assert.deepEqual(sent.slice(0, 2), [0, 0], 'the hanging request was sent again');

    const { coordinates } = await rideStatus(app);
    await stopRide();
    await assertWholeAtFake(coordinates);
    const root = app.dirs.root;
    const uid = ride.rideUid;
    await waitFor('the ride marked uploaded', async () => (await readKey(app, `${SCOPE}trackedRide_${uid}`))?.synced === true, { alive: app.running });

    await app.stop({ keep: true });
    app = await startHost({ name: 'ride-upload-restarted', root, env: { TAMORLINK_POSITION_REPLAY: track } });
    await waitFor('the ride gone from storage', async () => !(await storedKeys(app)).some((key) => key.includes(uid)), { alive: app.running });
    assert.deepEqual(await readKey(app, `${SCOPE}trackedRides`), []);
  });

  test('a ride killed mid-way is offered after the restart and goes out without a gap', async () => {
    await startOnTrackRide('ride-kill');
    await startRide(815);
    await coordinatesStored(6);
    const root = app.dirs.root;
    process.kill(app.pid, 'SIGKILL');
    await app.stop({ keep: true });

    app = await startHost({ name: 'ride-kill-restarted', root, env: { TAMORLINK_POSITION_REPLAY: track } });
    await waitForAddress(app, '/track-ride');
    const before = (await readKey(app, `${SCOPE}trackedRide_${rides()[0].rideUid}`)).coordinateCount;
    assert.ok(before >= 6, `${before} coordinates kept`);
    await waitFor('the unfinished-ride dialog', async () => (await continueDialog(app)) !== null, { alive: app.running, limitMs: 60_000 });
    await click(app, 'ion-modal.track-ride-modal .continue-ride-continue');
    await coordinatesStored(before + 3);
    const { coordinates } = await rideStatus(app);
    await stopRide();
    await assertWholeAtFake(coordinates);
  });

  test('"remove everything" during a ride leaves nothing of the user, no ride, and no position stream', async () => {
    await startOnTrackRide('ride-wipe');
    await startRide(4712);
    await coordinatesStored(4);
    // In the client, not a new load: the ride goes on recording on the other page.
    await app.driver.executeScript(`history.pushState({}, '', '/settings/cleanup-system'); dispatchEvent(new PopStateEvent('popstate'));`);
    await waitForAddress(app, '/settings/cleanup-system');
    const recorded = await storedKeys(app);
    assert.ok(recorded.some((key) => key.startsWith(`${SCOPE}trackedRideCoordinates_`)), recorded.join(' '));

    await click(app, '[data-box="everything"] ion-button');
    await click(app, 'ion-alert button.confirm-button');
    await waitForAddress(app, '/login/server');

    // Past the ride's next position and its 30-s window: a write the wipe missed would be here by now.
    await new Promise((resolve) => setTimeout(resolve, 3000));
    const keys = await storedKeys(app);
    assert.deepEqual(
      keys.filter((key) => key.startsWith(SCOPE) || /ride/i.test(key) || ['currentUser', 'knownUsers', 'customerProfile'].includes(key)),
      [],
    );
    assert.equal(fake.requests('syncregisterng/dePersonalizeDevice').length, 1);
    assert.deepEqual((await app.invoke('get_pending_locations', { afterSequence: 0 })).value, []);
    assert.equal(await streamStartsAnew(app), true, 'the position stream was stopped');
  });

  test('a ride stopped while the server refuses stays, and the next synchronisation run sends it', async () => {
    await startOnTrackRide('ride-refused');
    for (const action of ['submitStation', 'coordinates']) {
      fake.script(`syncrideknowledge/${action}`, { status: 500, statusText: 'Internal Server Error' }, { times: Infinity });
    }
    await startRide(42);
    await coordinatesStored(3);
    await stopRide();

    /** A synchronisation run, as after a first login: the client keeps the device and runs again. */
    const synchronize = async () => {
      // In the page: the stored user holds a protected secret that does not survive the trip out.
      await inPage(
        app.driver,
        `${KV}
         const user = await run('readonly', (store) => store.get('currentUser'));
         delete user.syncDevice.lastSyncTime;
         await run('readwrite', (store) => store.put(user, 'currentUser'));
         db.close();
         return true;`,
      );
      await app.driver.get(`${OWN_ORIGIN}/initial-sync`);
      await waitFor('the run to end', async () => (await address(app)).startsWith('/home'), { alive: app.running, limitMs: 60_000 }).catch(async (error) => {
        const view = await app.driver.executeScript('return location.pathname + " " + document.body?.innerText?.slice(0, 300);').catch(() => null);
        error.message += ` (${JSON.stringify(view)})`;
        throw error;
      });
    };
    const refusedAtStop = fake.requests('syncrideknowledge/submitStation').length;
    await synchronize();
    assert.ok(fake.requests('syncrideknowledge/submitStation').length > refusedAtStop, 'the run tried the ride again');
    // The run's report is not kept or shown yet; its ride entries are covered by the store's tests.
    assert.deepEqual(Object.keys(fake.data.rides ?? {}), [], 'nothing reached the fake while it refused');
    const [refusedUid] = await readKey(app, `${SCOPE}trackedRides`);
    assert.equal((await readKey(app, `${SCOPE}trackedRide_${refusedUid}`)).synced, undefined);

    fake.reset();
    await synchronize();
    await assertWholeAtFake(3);
  });
});
