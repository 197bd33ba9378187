// The conversion of an older build's storage at start, in the real program: rows on disk checked
// with sqlite3, the old keys gone; a malformed value shows the error view, whose reset leaves an
// empty device that starts again.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { OWN_ORIGIN, inPage, startHost, waitFor } from './harness.mjs';
import { click, waitForAddress } from './login-steps.mjs';
import { KV } from './seed.mjs';

const LIMIT = { timeout: 240_000 };
const run = promisify(execFile);
const P = '4711_12_';
const file = (uuid, extra = {}) => ({ uuid, name: `${uuid}.pdf`, parentUuid: 'alm', size: 10, fileType: 'pdf', ...extra });

/** Puts raw keys into the key-value store, then loads the start page again. */
async function seedKeys(app, entries) {
  const result = await inPage(
    app.driver,
    `${KV}
     await run('readwrite', (store) => Object.entries(args[0]).map(([key, value]) => store.put(value, key)).at(-1));
     db.close();
     return true;`,
    entries,
  );
  assert.equal(result, true);
  await app.driver.get(`${OWN_ORIGIN}/`);
}

const storedKeys = (app) =>
  inPage(app.driver, `${KV}
    const keys = await run('readonly', (store) => store.getAllKeys());
    const files = await run('readonly', (store) => store.get(args[0]));
    db.close();
    return { keys: keys.map(String).sort(), files };`, `${P}files`);

async function rowsOnDisk(app) {
  const db = join(app.dirs.appData, 'databases', 'tamorlink-ownerships.db');
  const { stdout } = await run('sqlite3', ['-readonly', db, 'SELECT checksum, scope, usage_count FROM document_ownership ORDER BY checksum, scope']);
  return stdout.trim() === '' ? [] : stdout.trim().split('\n').map((line) => line.split('|'));
}

describe('an older build\'s storage', LIMIT, () => {
  let app;
  before(async () => {
    app = await startHost({ name: 'legacy-conversion' });
    await waitForAddress(app, '/login/server');
  });
  after(() => app?.stop());

  test('is converted at start: ownership rows on disk, the user\'s list written, the old keys gone', async () => {
    await seedKeys(app, {
      documentOwnershipTracker: [['abc', [['4711_12', 2], ['4712_12', 1], ['4713_12', 0]]]],
      [`${P}fileIdentifiers`]: JSON.stringify(['a', 'b']),
      [`${P}files_a`]: file('a', { needsConfirmation: true }),
      [`${P}files_b`]: file('b'),
      [`${P}almanacIdentifiers`]: JSON.stringify(['tt']),
      [`${P}almanac_tt`]: { path: 'trainschedules/de/', files: [file('t1')] },
    });
    await waitForAddress(app, '/login/server');
    const stored = await waitFor('the old keys to go', async () => {
      const s = await storedKeys(app);
      return s.keys.includes(`${P}fileIdentifiers`) ? false : s;
    }, { alive: app.running });

    assert.deepEqual(await rowsOnDisk(app), [['abc', '4711_12', '2'], ['abc', '4712_12', '1']]);
    assert.deepEqual(stored.files, [file('a'), file('b'), file('t1', { onDemand: true })]);
    assert.deepEqual(stored.keys.filter((key) => key.startsWith(P) || key === 'documentOwnershipTracker'), [
      `${P}almanacIdentifiers`,
      `${P}almanac_tt`,
      `${P}files`,
    ]);
  });

  test('with a malformed value shows the error view, and its reset leaves an empty device that starts again', async () => {
    await seedKeys(app, { documentOwnershipTracker: [['abc', [['4711_12', 1.5]]]] });
    await waitFor('the error view', async () => {
      const shown = await app.driver.executeScript("return document.querySelector('client-root .startup-error') !== null;");
      return shown || false;
    }, { alive: app.running });
    assert.equal((await storedKeys(app)).keys.includes('documentOwnershipTracker'), true);

    await click(app, 'client-root .startup-reset');
    await click(app, 'ion-alert button.confirm-button');
    await waitForAddress(app, '/login/server');
    const after = await storedKeys(app);
    assert.equal(after.keys.includes('documentOwnershipTracker'), false);
    assert.equal(after.keys.some((key) => key.startsWith(P)), false);
  });
});
