// The location commands of the real program over a replayed track: access, numbered positions
// that wait in the host until acknowledged, and single positions.
import assert from 'node:assert/strict';
import { mkdtemp, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startHost, waitFor } from './harness.mjs';

const LIMIT = { timeout: 120_000 };
const POSITIONS = 300;

async function replayFile(lines) {
  const folder = await mkdtemp(join(tmpdir(), 'tamorlink-replay-'));
  const file = join(folder, 'track.jsonl');
  await writeFile(file, lines.map((l) => JSON.stringify(l)).join('\n') + '\n');
  return file;
}

describe('the location commands over a replayed track', LIMIT, () => {
  let app;
  const call = async (cmd, args = {}) => {
    const answer = await app.invoke(cmd, args);
    if (!answer.ok) throw new Error(`${cmd}: ${answer.error}`);
    return answer.value;
  };
  const buffered = async (after = 0) => (await call('get_pending_locations', { afterSequence: after })).map((r) => r.sequence);
  const range = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => from + i);

  before(async () => {
    const track = await replayFile([
      { replay: { access: 'prompt-required', grant: 'allowed', loop: false } },
      ...Array.from({ length: POSITIONS }, (_, i) => ({ lat: 52 + i / 1000, lon: 13, accuracy: i % 7 === 0 ? null : 5, afterMs: 2 })),
    ]);
    app = await startHost({ name: 'location', env: { TAMORLINK_POSITION_REPLAY: track } });
  });
  after(() => app?.stop());

  test('access starts at its replayed word and a request allows it', async () => {
    assert.equal(await call('check_location_access'), 'prompt-required');
    assert.equal(await call('request_location_access'), 'allowed');
    assert.equal(await call('check_location_access'), 'allowed');
    assert.equal(await call('open_location_settings'), null);
    assert.match(app.output(), /Positions are replayed from .*track\.jsonl/);
  });

  test('a stream numbers from 1, pages by 256 and keeps records until acknowledged, also past a stop', async () => {
    assert.equal(await call('start_location_stream'), null);
    await waitFor('the whole track', async () => (await buffered(POSITIONS - 1)).length === 1);
    assert.deepEqual(await buffered(0), range(1, 256));
    assert.deepEqual(await buffered(256), range(257, POSITIONS));
    const [first] = await call('get_pending_locations', { afterSequence: 0 });
    assert.deepEqual(Object.keys(first), ['sequence', 'timestamp', 'latitude', 'longitude', 'accuracy']);
    assert.equal(first.accuracy, null);

    // A start while it runs changes nothing.
    assert.equal(await call('start_location_stream'), null);
    assert.deepEqual(await buffered(POSITIONS - 2), [POSITIONS - 1, POSITIONS]);

    assert.equal(await call('acknowledge_locations', { sequence: 100 }), null);
    assert.deepEqual((await buffered(0)).slice(0, 2), [101, 102]);
    assert.equal(await call('stop_location_stream'), null);
    assert.deepEqual((await buffered(0)).slice(0, 2), [101, 102], 'a stop leaves the buffer');

    assert.equal(await call('start_location_stream'), null);
    await waitFor('the first record after the new start', async () => (await buffered(0))[0] === 1);
    assert.equal(await call('stop_location_stream'), null);
  });

  test('a single position has the four keys and leaves the buffer alone', async () => {
    const before = await buffered(0);
    const single = await call('get_current_location');
    assert.deepEqual(Object.keys(single), ['timestamp', 'latitude', 'longitude', 'accuracy']);
    assert.equal(single.latitude, 52);
    assert.ok(Math.abs(single.timestamp - Date.now()) < 60_000);
    assert.deepEqual(await buffered(0), before);
  });

  test('ill-typed sequences are refused before anything changes', async () => {
    const before = await buffered(0);
    for (const args of [{ afterSequence: -1 }, { afterSequence: 1.5 }, { afterSequence: '3' }, {}]) {
      const answer = await app.invoke('get_pending_locations', args);
      assert.equal(answer.ok, false);
      assert.match(answer.error, /^invalid args `afterSequence` for command `get_pending_locations`/);
    }
    assert.equal((await app.invoke('acknowledge_locations', { sequence: -4 })).ok, false);
    assert.deepEqual(await buffered(0), before);
  });
});

describe('a malformed replay file', LIMIT, () => {
  let app;
  before(async () => {
    const track = await replayFile([{ lat: 1, lon: 2, accuracy: 3 }, { lat: 'north', lon: 2, accuracy: 3 }]);
    app = await startHost({ name: 'location-malformed', env: { TAMORLINK_POSITION_REPLAY: track } });
  });
  after(() => app?.stop());

  test('is named on stderr with its line, and the system denies access', async () => {
    assert.match(app.output(), /position replay .*track\.jsonl: line 2: lat and lon must be numbers/);
    assert.deepEqual(await app.invoke('check_location_access', {}), { ok: true, value: 'denied-by-system' });
    assert.deepEqual(await app.invoke('start_location_stream', {}), {
      ok: false,
      error: 'Location access is not allowed: GeolocationAccessStatus(2)',
    });
    assert.deepEqual(await app.invoke('get_pending_locations', { afterSequence: 0 }), { ok: true, value: [] });
  });
});

describe('without a replay, the desktop location service', LIMIT, () => {
  let app;
  before(async () => {
    // No system bus here: the service cannot be reached.
    app = await startHost({ name: 'location-desktop', env: { TAMORLINK_POSITION_REPLAY: null, DBUS_SYSTEM_BUS_ADDRESS: 'unix:path=/nonexistent/bus' } });
  });
  after(() => app?.stop());

  test('is denied by the system when it cannot be reached, and a stream does not start', async () => {
    assert.deepEqual(await app.invoke('check_location_access', {}), { ok: true, value: 'denied-by-system' });
    const started = await app.invoke('start_location_stream', {});
    assert.equal(started.ok, false);
    assert.doesNotMatch(app.output(), /Positions are replayed/);
  });
});
