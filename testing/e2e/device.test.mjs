// What the client learns about its device: the battery the host reads from the power supplies,
// and a device identifier that stays the same across restarts.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { inPage, screenSize, startHost, waitFor, xWindowInfo } from './harness.mjs';
import { KV, seedAndReload, seededUser } from './seed.mjs';

async function storedKey(app, key) {
  return waitFor(`the stored key ${key}`, () => inPage(app.driver, `${KV} return (await run('readonly', (store) => store.get(args[0]))) ?? null;`, key).then((value) => value ?? false));
}

async function powerSupplies(files) {
  const root = await mkdtemp(join(tmpdir(), 'tamorlink-sysfs-'));
  for (const [name, fields] of Object.entries(files)) {
    const dir = join(root, 'class', 'power_supply', name);
    await mkdir(dir, { recursive: true });
    for (const [field, value] of Object.entries(fields)) await writeFile(join(dir, field), `${value}\n`);
  }
  return root;
}

test('a battery level from the power-supply folder reaches the client', async () => {
  const sysfs = await powerSupplies({
    AC: { type: 'Mains', online: 0 },
    BAT0: { type: 'Battery', present: 1, capacity: 37, status: 'Discharging' },
  });
  const app = await startHost({ name: 'device-battery', env: { TAMORLINK_TEST_SYSFS_ROOT: sysfs } });
  try {
    const reading = await app.invoke('plugin:device-info|get_battery_info');
    assert.equal(reading.ok, true);
    assert.equal(reading.value.level, 37);
    assert.equal(reading.value.isCharging, false);
  } finally {
    await app.stop();
    await rm(sysfs, { recursive: true, force: true });
  }
});

test('the device identifier stays the same across a restart', async () => {
  const first = await startHost({ name: 'device-id-first' });
  let id;
  try {
    id = await storedKey(first, 'deviceId');
    assert.match(id, /^[0-9a-f-]{16,}$/i);
    // Local storage (where the device library keeps its own copy) is written lazily.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    assert.equal((await first.closeFromPage()).code, 0);
  } finally {
    await first.stop({ keep: true });
  }
  const second = await startHost({ name: 'device-id-second', root: first.dirs.root });
  try {
    assert.equal(await storedKey(second, 'deviceId'), id);
  } finally {
    await second.stop();
  }
});

test("the user's full-screen setting is applied to the window and read back", async () => {
  const app = await startHost({ name: 'device-fullscreen' });
  try {
    const screen = await screenSize();
    const window = await app.windowId();
    // Until the user has chosen, the window stays as it opened: full screen.
    assert.deepEqual(await app.invoke('plugin:window|is_fullscreen', { label: 'main' }), { ok: true, value: true });

    const user = seededUser({ syncDevice: { lastSyncTime: new Date().toISOString() } });
    await seedAndReload(app, user, { path: '/home', perUser: { ui_configuration: { fullscreen: false } } });
    const shrunk = await waitFor('the window to leave full screen', async () => {
      const state = await app.invoke('plugin:window|is_fullscreen', { label: 'main' });
      const info = await xWindowInfo(window);
      return state.value === false && info.width < screen.width ? info : false;
    });
    assert.ok(shrunk.width < screen.width);

    await seedAndReload(app, user, { path: '/home', perUser: { ui_configuration: { fullscreen: true } } });
    await waitFor('the window to go full screen again', async () => {
      const state = await app.invoke('plugin:window|is_fullscreen', { label: 'main' });
      const info = await xWindowInfo(window);
      return state.value === true && info.width === screen.width;
    });
  } finally {
    await app.stop();
  }
});
