// The file-system command set as the page uses it: folders, open files written with bytes,
// metadata, listing, renaming, removing, text files, and a refusal outside the app data folder.
import assert from 'node:assert/strict';
import { chmod, readdir, readFile, stat, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { inPage, startHost } from './harness.mjs';

const LIMIT = { timeout: 120_000 };

describe('the file-system commands', LIMIT, () => {
  let app;
  before(async () => {
    app = await startHost({ name: 'fs' });
  });
  after(() => app?.stop());

  test('a folder, a file written as bytes, its size, listing, renaming and removing', async () => {
    const created = await inPage(
      app.driver,
      `const invoke = window.__HOST_INTERNALS__.invoke;
       const at = { baseDir: 14 };
       await invoke('plugin:fs|mkdir', { path: 'data/x', options: { baseDir: 14, recursive: true } });
       const openNew = () => invoke('plugin:fs|open',
         { path: 'data/x/a.bin', options: { baseDir: 14, write: true, createNew: true } });
       const rid = await openNew();
       const written = await invoke('plugin:fs|write', { rid, data: new Uint8Array([0, 1, 2, 250, 255]) });
       await invoke('plugin:resources|close', { rid });
       const again = await openNew().then(() => 'opened twice', (e) => e);
       const info = await invoke('plugin:fs|stat', { path: 'data/x/a.bin', options: at });
       const entries = await invoke('plugin:fs|read_dir', { path: 'data/x', options: at });
       return { written, again, size: info.size, isFile: info.isFile, mtime: typeof info.mtime, entries };`,
    );
    const file = join(app.dirs.appData, 'data/x/a.bin');
    assert.deepEqual(created, {
      written: 5,
      again: `failed to open file at path: ${file} with error: File exists`,
      size: 5,
      isFile: true,
      mtime: 'number',
      entries: [{ name: 'a.bin', isDirectory: false, isFile: true, isSymlink: false }],
    });
    assert.deepEqual([...(await readFile(file))], [0, 1, 2, 250, 255]);

    const moved = await inPage(
      app.driver,
      `const invoke = window.__HOST_INTERNALS__.invoke;
       const at = { baseDir: 14 };
       await invoke('plugin:fs|rename', { oldPath: 'data/x/a.bin', newPath: 'data/x/b.bin',
         options: { oldPathBaseDir: 14, newPathBaseDir: 14 } });
       const names = (await invoke('plugin:fs|read_dir', { path: 'data/x', options: at })).map((e) => e.name);
       await invoke('plugin:fs|remove', { path: 'data/x', options: { baseDir: 14, recursive: true } });
       return { names, left: await invoke('plugin:fs|exists', { path: 'data/x', options: at }) };`,
    );
    assert.deepEqual(moved, { names: ['b.bin'], left: false });
    assert.equal(existsSync(join(app.dirs.appData, 'data/x')), false);
  });

  test('a text file from raw bytes with its path and options beside them', async () => {
    const path = join(app.dirs.appData, 'data', 'Grüße 1.txt');
    const answer = await inPage(
      app.driver,
      `const [path] = args;
       return window.__HOST_INTERNALS__.invoke('plugin:fs|write_text_file', new TextEncoder().encode('Grüße'), {
         headers: { path: encodeURIComponent(path), options: JSON.stringify({ append: false, create: true }) },
       }).then((v) => ({ ok: v ?? null }), (e) => ({ error: e }));`,
      path,
    );
    assert.deepEqual(answer, { ok: null });
    assert.equal(await readFile(path, 'utf8'), 'Grüße');
  });

  test('removing a path outside the app data folder is refused', async () => {
    const outside = join(app.dirs.root, 'outside.txt');
    await writeFile(outside, 'keep');
    assert.deepEqual(await app.invoke('plugin:fs|remove', { path: outside }), {
      ok: false,
      error: `forbidden path: ${outside}`,
    });
    assert.equal(await readFile(outside, 'utf8'), 'keep');
  });
});

describe('the temporary folder', LIMIT, () => {
  test('is private to the user, below the cache folder, and empty after a restart', async () => {
    const first = await startHost({ name: 'fs-temp' });
    const root = first.dirs.root;
    let app = first;
    try {
      const temp = join(first.dirs.cache, 'de.tamor.TamorLink', 'tmp');
      assert.deepEqual(await first.invoke('plugin:path|resolve_directory', { directory: 12 }), { ok: true, value: temp });
      assert.equal((await stat(temp)).mode & 0o777, 0o700);
      // A copy left there by the last run, and the folder opened up meanwhile.
      await writeFile(join(temp, 'left-over.pdf'), 'a copy');
      await chmod(temp, 0o755);
      await first.stop({ keep: true });
      app = await startHost({ name: 'fs-temp-again', root });
      assert.equal((await stat(temp)).mode & 0o777, 0o700);
      assert.deepEqual(await readdir(temp), []);
    } finally {
      await app.stop();
    }
  });
});
