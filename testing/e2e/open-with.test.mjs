// Opening a stored document in another application: the desktop's chooser over the program's
// window, a private read-only copy for the chosen application, one opening at a time.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { chmod, mkdir, mkdtemp, readFile, readdir, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { inPage, startHost, waitFor } from './harness.mjs';

const run = promisify(execFile);
const LIMIT = { timeout: 180_000 };
const APP_ID = 'tamorlink-e2e-document-recorder.desktop';
const MIME = 'application/x-tamorlink-e2e';
const TYPE = 'tle2e';
const DOCUMENT = Buffer.from(Array.from({ length: 300_000 }, (_, i) => (i * 37 + (i >> 9)) & 0xff));
const CHECKSUM = 'Q7x-9_fahrplan';

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

/**
 * A test application in the program's own XDG folders: a MIME type of its own, and a desktop
 * entry for it whose program notes what it was given. With a hold file present, it keeps the
 * file open until it is ended.
 */
async function installRecorder(root) {
  const data = join(root, 'data');
  const config = join(root, 'config');
  const log = join(root, 'recorded.jsonl');
  const hold = join(root, 'hold');
  await mkdir(join(data, 'mime', 'packages'), { recursive: true });
  await writeFile(
    join(data, 'mime', 'packages', 'tamorlink-e2e.xml'),
    `<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="${MIME}"><comment>TamorLink test document</comment><glob pattern="*.${TYPE}"/></mime-type>
</mime-info>
`,
  );
  await run('update-mime-database', [join(data, 'mime')]);
  const recorder = join(root, 'recorder.mjs');
  await writeFile(
    recorder,
    `import { appendFileSync, existsSync, lstatSync, openSync, readFileSync, statSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { dirname } from 'node:path';
const path = process.argv[2];
const fd = openSync(path, 'r');
const link = lstatSync(path);
const note = {
  pid: process.pid, args: process.argv.slice(2), path, link: link.isSymbolicLink(), mode: link.mode & 0o7777,
  folderMode: statSync(dirname(path)).mode & 0o7777, ino: link.ino, nlink: link.nlink,
  sha256: createHash('sha256').update(readFileSync(fd)).digest('hex'),
};
appendFileSync(${JSON.stringify(log)}, JSON.stringify(note) + '\\n');
if (existsSync(${JSON.stringify(hold)})) setInterval(() => {}, 1000);
`,
  );
  const script = join(root, 'recorder.sh');
  await writeFile(script, `#!/bin/sh\nexec '${process.execPath}' '${recorder}' "$@"\n`);
  await chmod(script, 0o755);
  await mkdir(join(data, 'applications'), { recursive: true });
  await writeFile(
    join(data, 'applications', APP_ID),
    ['[Desktop Entry]', 'Type=Application', 'Name=Document recorder', `Exec=${script} %f`, `MimeType=${MIME};`, ''].join(
      '\n',
    ),
  );
  await mkdir(config, { recursive: true });
  await writeFile(
    join(config, 'mimeapps.list'),
    ['[Default Applications]', `${MIME}=${APP_ID}`, '[Added Associations]', `${MIME}=${APP_ID};`, ''].join('\n'),
  );
  const notes = async () =>
    (await readFile(log, 'utf8').catch(() => ''))
      .split('\n')
      .filter(Boolean)
      .map((line) => JSON.parse(line));
  return { notes, holdFile: hold };
}

async function visibleWindows(pid) {
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid)]).catch(() => ({ stdout: '' }));
  return stdout.split(/\s+/).filter(Boolean);
}

async function transientFor(windowId) {
  const { stdout } = await run('xprop', ['-id', windowId, 'WM_TRANSIENT_FOR']);
  const match = /window id # (0x[0-9a-f]+)/i.exec(stdout);
  return match ? Number(match[1]) : null;
}

async function copiesLeft(appData) {
  const folder = join(appData, 'open-with');
  const out = [];
  for (const entry of await readdir(folder).catch(() => [])) {
    for (const file of await readdir(join(folder, entry)).catch(() => [])) out.push(`${entry}/${file}`);
  }
  return out;
}

describe('opening a stored document in another application', LIMIT, () => {
  let app;
  let recorder;
  let mainWindow;

  before(async () => {
    const root = await mkdtemp(join(tmpdir(), 'tamorlink-e2e-'));
    recorder = await installRecorder(root);
    app = await startHost({ name: 'open-with', root, files: { [`data/${CHECKSUM}`]: DOCUMENT } });
    mainWindow = await app.windowId();
  });
  after(async () => {
    // The recorders this test had launched, holding ones included.
    for (const { pid } of (await recorder?.notes()) ?? []) {
      try {
        process.kill(pid);
      } catch {
        /* already gone */
      }
    }
    await app?.stop();
  });

  // The driver runs one script at a time, so a call that waits for the chooser is started in
  // the page and its answer fetched afterwards.
  let calls = 0;
  async function startCall(cmd, args) {
    const id = `call${++calls}`;
    await inPage(
      app.driver,
      `const [id, cmd, callArgs] = args;
       window.__openWith ??= {};
       window.__HOST_INTERNALS__.invoke(cmd, callArgs).then(
         (value) => { window.__openWith[id] = { ok: true, value: value ?? null }; },
         (error) => { window.__openWith[id] = { ok: false, error: error instanceof Error ? error.message : error }; });
       return true;`,
      id,
      cmd,
      args,
    );
    return waitFor(`the answer of ${cmd}`, () =>
      app.driver.executeScript(`return window.__openWith?.[arguments[0]] ?? false;`, id),
    );
  }

  // Starts an opening and waits for its chooser: {reply, dialog}.
  async function openWithChooser(args) {
    const before = await visibleWindows(app.pid);
    const reply = startCall('open_local_file_with', args);
    const dialog = await waitFor('the application chooser', async () => {
      const now = await visibleWindows(app.pid);
      return now.find((id) => !before.includes(id) && id !== mainWindow) ?? false;
    });
    return { reply, dialog };
  }
  async function press(dialog, key) {
    // Real key events (XTEST) to the focused chooser; GTK ignores sent ones.
    await run('xdotool', ['windowactivate', '--sync', dialog]).catch(() => {});
    await run('xdotool', ['windowfocus', '--sync', dialog]).catch(() => {});
    await run('xdotool', ['key', key]);
  }

  test('the chooser can be offered', async () => {
    assert.deepEqual(await app.invoke('can_open_file_with', {}), { ok: true, value: true });
  });

  test('an unknown or unsafe checksum fails with its text and shows no chooser', async () => {
    const cases = [
      [{ checksum: 'not-downloaded', fileName: 'x', fileType: 'pdf' }, 'The document is not available in local storage.'],
      [{ checksum: '../data', fileName: 'x', fileType: 'pdf' }, 'Invalid document checksum.'],
      [{ checksum: '', fileName: 'x', fileType: 'p-f' }, 'Invalid document file type.'],
    ];
    for (const [args, error] of cases) {
      assert.deepEqual(await app.invoke('open_local_file_with', args), { ok: false, error });
    }
    assert.deepEqual(await visibleWindows(app.pid), [mainWindow]);
  });

  test('the chosen application gets a read-only copy under the readable name; one opening at a time', async () => {
    const { reply, dialog } = await openWithChooser({ checksum: CHECKSUM, fileName: 'Fahrplan 12/26: Nord', fileType: TYPE });
    assert.equal(await transientFor(dialog), Number(mainWindow));

    const second = await startCall('open_local_file_with', { checksum: CHECKSUM, fileName: 'other', fileType: TYPE });
    assert.deepEqual(second, { ok: true, value: false });

    await press(dialog, 'Return');
    assert.deepEqual(await reply, { ok: true, value: true });
    const [note] = await waitFor('the recorder', async () => ((await recorder.notes()).length ? recorder.notes() : false));
    const stored = await stat(join(app.dirs.appData, 'data', CHECKSUM));
    assert.match(note.path, new RegExp(`^${app.dirs.appData}/open-with/[0-9a-f]+/Fahrplan 12_26_ Nord\\.${TYPE}$`));
    assert.deepEqual(note.args, [note.path]);
    assert.equal(note.link, false);
    assert.equal(note.mode, 0o400);
    assert.equal(note.folderMode, 0o700);
    assert.equal(note.nlink, 1);
    assert.notEqual(note.ino, stored.ino);
    assert.equal(note.sha256, sha256(DOCUMENT));
  });

  test('Escape closes the chooser: false, and no copy is left', async () => {
    const before = await copiesLeft(app.dirs.appData);
    const { reply, dialog } = await openWithChooser({ checksum: CHECKSUM, fileName: 'Escaped', fileType: TYPE });
    await press(dialog, 'Escape');
    assert.deepEqual(await reply, { ok: true, value: false });
    assert.deepEqual(await copiesLeft(app.dirs.appData), before);
  });

  test('while an application holds its copy, a new opening shows the chooser again', async () => {
    await writeFile(recorder.holdFile, '');
    const first = await openWithChooser({ checksum: CHECKSUM, fileName: 'Held', fileType: TYPE });
    await press(first.dialog, 'Return');
    assert.deepEqual(await first.reply, { ok: true, value: true });
    const held = await waitFor('the holding recorder', async () =>
      (await recorder.notes()).find((n) => n.path.endsWith(`/Held.${TYPE}`)) ?? false,
    );

    const again = await openWithChooser({ checksum: CHECKSUM, fileName: 'Again', fileType: TYPE });
    await press(again.dialog, 'Return');
    assert.deepEqual(await again.reply, { ok: true, value: true });
    const copies = await copiesLeft(app.dirs.appData);
    assert.ok(copies.some((c) => c.endsWith(`/Held.${TYPE}`)));
    assert.ok(copies.some((c) => c.endsWith(`/Again.${TYPE}`)));
    assert.ok(held.pid);
  });
});
