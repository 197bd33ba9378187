// The webview's storage lives in the host's state folder and survives a restart; wiping the
// application data folder does not touch it.
import assert from 'node:assert/strict';
import { rm } from 'node:fs/promises';
import { test } from 'node:test';

import { inPage, startHost } from './harness.mjs';
import { KV } from './seed.mjs';

test('keys written before a restart are read after it, also after the data folder was wiped', async () => {
  const first = await startHost({ name: 'storage-first' });
  let root = first.dirs.root;
  try {
    const written = await inPage(first.driver, `${KV}
      await run('readwrite', (store) => store.put('device-7', 'deviceId'));
      localStorage.setItem('probe', 'kept');
      // WebKit writes local storage to disk lazily, within about a second.
      await new Promise((resolve) => setTimeout(resolve, 1500));
      return await run('readonly', (store) => store.get('deviceId'));`);
    assert.equal(written, 'device-7');
    // Ended the way the client ends it after the user confirmed.
    assert.equal((await first.closeFromPage()).code, 0);
  } finally {
    await first.stop({ keep: true });
  }
  await rm(first.dirs.appData, { recursive: true, force: true });

  const second = await startHost({ name: 'storage-second', root });
  try {
    const read = await inPage(second.driver, `${KV}
      return { key: await run('readonly', (store) => store.get('deviceId')), local: localStorage.getItem('probe') };`);
    assert.deepEqual(read, { key: 'device-7', local: 'kept' });
  } finally {
    await second.stop();
  }
});
