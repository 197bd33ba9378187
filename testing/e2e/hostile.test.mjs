// The bridge survives any message: malformed script messages and byte calls from our own page
// and from a frame showing a stored HTML document are answered or refused, and the program
// keeps running. Event payloads keep every key, "__proto__" included. A link swapped in after a
// check is never followed.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { frameReport, inPage, startHost } from './harness.mjs';

const LIMIT = { timeout: 180_000 };
const REFUSED = 'the bridge is not available to this page';

// Runs in the page or in the frame: posts every malformed message straight to the channel and
// reports what each one answered. `token` is a text the sender may know (none for a frame).
const probes = String.raw`
async function probeChannel(extra) {
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tamorlink;
  if (!channel) return { noChannel: true };
  const deep = (n) => '['.repeat(n) + '1' + ']'.repeat(n);
  const messages = [
    ['token a number', '{"token":1,"cmd":"plugin:app|name","args":{}}'],
    ['token null', '{"token":null,"cmd":"plugin:app|name","args":{}}'],
    ['token an object', '{"token":{"a":1},"cmd":"plugin:app|name","args":{}}'],
    ['token an array', '{"token":["t"],"cmd":"plugin:app|name","args":{}}'],
    ['token missing', '{"cmd":"plugin:app|name","args":{}}'],
    ['token wrong', '{"token":"guess","cmd":"plugin:app|name","args":{}}'],
    ['cmd a number', '{"token":"guess","cmd":7,"args":{}}'],
    ['args a string', '{"token":"guess","cmd":"plugin:app|name","args":"x"}'],
    ['headers a list', '{"token":"guess","cmd":"plugin:app|name","headers":[1]}'],
    ['not JSON', 'token=guess'],
    ['a JSON list', '["guess"]'],
    ['empty', ''],
    ['lone surrogate', '{"token":"\ud800","cmd":"plugin:app|name"}'],
    ['deeply nested', '{"token":"guess","cmd":"x","args":{"v":' + deep(200000) + '}}'],
    ['huge', '{"token":"guess","cmd":"x","args":{"v":"' + 'a'.repeat(16 << 20) + '"}}'],
  ];
  const answers = {};
  const post = async (name, message) => {
    try {
      const reply = JSON.parse(await channel.postMessage(message));
      answers[name] = reply.ok ? 'answered' : reply.error;
    } catch (e) {
      answers[name] = 'thrown: ' + e;
    }
  };
  for (const [name, message] of messages) await post(name, message);
  // Values that are not text at all.
  for (const [name, value] of [['a number', 5], ['an object', { token: 1 }], ['null', null], ['a list', [1, 2]]]) {
    await post('posted ' + name, value);
  }
  if (extra) Object.assign(answers, await extra());
  return answers;
}
`;

// Byte calls without the token, or with texts that do not fit, through the own scheme's request path.
const byteProbes = String.raw`
async function probeBytes(headers) {
  try {
    const response = await fetch('/__host_ipc/' + encodeURIComponent('plugin:fs|write'),
      { method: 'POST', body: new Uint8Array([1, 2, 3]), headers, cache: 'no-store' });
    return response.headers.get('X-Host-Result') + ': ' + (await response.text());
  } catch (e) {
    return 'thrown: ' + e;
  }
}
`;

const refusedAll = (names) => Object.fromEntries(names.map((name) => [name, REFUSED]));
const MESSAGE_CASES = [
  'token a number', 'token null', 'token an object', 'token an array', 'token missing', 'token wrong',
  'cmd a number', 'args a string', 'headers a list', 'not JSON', 'a JSON list', 'empty', 'lone surrogate',
  'deeply nested', 'huge', 'posted a number', 'posted an object', 'posted null', 'posted a list',
];

describe('the bridge survives any message', LIMIT, () => {
  let app;
  const doc = 'data/stored-page.html';
  before(async () => {
    app = await startHost({
      name: 'hostile',
      files: {
        [doc]: `<!doctype html><meta charset="utf-8"><script>${probes}
          probeChannel().then((v) => parent.postMessage({ frameReport: v }, '*'),
                              (e) => parent.postMessage({ frameReport: { thrown: String(e) } }, '*'));
        </script>`,
      },
    });
  });
  after(() => app?.stop());

  async function stillWorks() {
    assert.equal(app.running(), true, 'the program is still running');
    assert.deepEqual(await app.invoke('plugin:app|name'), { ok: true, value: 'TamorLink' });
  }

  test('from the top page: every malformed message is refused, calls with the token of wrong shape too', async () => {
    const answers = await inPage(
      app.driver,
      `${probes}
       const invoke = window.__HOST_INTERNALS__.invoke;
       const outcome = (p) => p.then(() => 'answered', (e) => String(e));
       return probeChannel(async () => ({
         'args a list, with the token': await outcome(invoke('plugin:app|name', [1, 2])),
         'args a number, with the token': await outcome(invoke('plugin:app|name', 5)),
         'headers a string, with the token': await outcome(invoke('plugin:app|name', {}, { headers: 'h' })),
       }));`,
    );
    assert.deepEqual(answers, {
      ...refusedAll(MESSAGE_CASES),
      'args a list, with the token': REFUSED,
      'args a number, with the token': REFUSED,
      'headers a string, with the token': REFUSED,
    });
    await stillWorks();
  });

  test('from the top page: byte calls without the token or with texts that do not fit', async () => {
    const answers = await inPage(
      app.driver,
      `${byteProbes}
       return {
         'no token': await probeBytes({}),
         'wrong token': await probeBytes({ 'X-Host-Token': 'guess' }),
         'args not JSON': await probeBytes({ 'X-Host-Token': 'guess', 'X-Host-Args': '%7Brid' }),
         'bad escapes': await probeBytes({ 'X-Host-Token': 'guess', 'X-Host-Args': '%ZZ', 'X-Host-Headers': '%' }),
       };`,
    );
    const refusedBytes = `error: ${REFUSED}`;
    assert.deepEqual(answers, {
      'no token': refusedBytes,
      'wrong token': refusedBytes,
      'args not JSON': refusedBytes,
      'bad escapes': refusedBytes,
    });
    await stillWorks();
  });

  test('from a frame showing a stored HTML document', async () => {
    const src = await app.driver.executeScript(
      'return window.__HOST_INTERNALS__.convertFileSrc(arguments[0])',
      `${app.dirs.appData}/${doc}`,
    );
    const report = await frameReport(app.driver, { src }, '');
    assert.deepEqual(report, refusedAll(MESSAGE_CASES));
    await stillWorks();
  });

  test('an event payload keeps a "__proto__" key as a key', async () => {
    const got = await inPage(
      app.driver,
      `const internals = window.__HOST_INTERNALS__;
       let handler;
       const arrived = new Promise((ok) => {
         handler = internals.transformCallback((event) => ok(event.payload));
       });
       await internals.invoke('plugin:event|listen', { event: 'hostile-proto', target: { kind: 'Any' }, handler });
       await internals.invoke('plugin:event|emit',
         { event: 'hostile-proto', payload: JSON.parse('{"__proto__":{"polluted":true},"plain":1}') });
       const payload = await arrived;
       return {
         keys: Object.keys(payload),
         own: Object.prototype.hasOwnProperty.call(payload, '__proto__'),
         inner: payload['__proto__'] && payload['__proto__'].polluted,
         prototypeKept: Object.getPrototypeOf(payload) === Object.prototype,
         polluted: ({}).polluted === true || payload.polluted === true,
       };`,
    );
    assert.deepEqual(got, { keys: ['__proto__', 'plain'], own: true, inner: true, prototypeKept: true, polluted: false });
  });

  test('a second process flipping a file and a link: no outside byte arrives by copy or fetch', async () => {
    const outside = join(app.dirs.root, 'outside');
    await mkdir(outside, { recursive: true });
    await writeFile(join(outside, 'secret'), 'OUTSIDE');
    const place = join(app.dirs.appData, 'data', 'flip');
    // Each swap is one rename: the name is by turns our file and a link out of the data folder.
    const flipper = spawn(process.execPath, ['-e', `
      const fs = require('node:fs');
      const [place, target] = process.argv.slice(1);
      const spare = place + '.spare';
      for (;;) {
        fs.rmSync(spare, { force: true });
        fs.symlinkSync(target, spare);
        fs.renameSync(spare, place);
        fs.writeFileSync(spare, 'inside');
        fs.renameSync(spare, place);
      }`, place, join(outside, 'secret')], { stdio: 'ignore' });
    try {
      const seen = await inPage(
        app.driver,
        `const [place, copy] = args;
         const { invoke, convertFileSrc } = window.__HOST_INTERNALS__;
         const read = async (path) => {
           const response = await fetch(convertFileSrc(path), { cache: 'no-store' });
           return response.ok ? response.text() : null;
         };
         const outside = [];
         for (let i = 0; i < 1500; i++) {
           const text = await read(place);
           if (text !== null && text !== 'inside') outside.push('fetched: ' + text);
           const done = await invoke('plugin:fs|copy_file', { fromPath: place, toPath: copy }).then(() => true, () => false);
           if (!done) continue;
           const copiedText = await read(copy);
           if (copiedText !== 'inside') outside.push('copied: ' + copiedText);
         }
         return outside;`,
        place,
        join(app.dirs.appData, 'data', 'copy'),
      );
      assert.deepEqual(seen, []);
    } finally {
      flipper.kill();
    }
    await stillWorks();
  });
});
