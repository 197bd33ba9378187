// The database, opener and device-information sets as the page reaches them.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { By } from 'selenium-webdriver';

import { inPage, registerUrlRecorder, startHost, waitFor } from './harness.mjs';

const LIMIT = { timeout: 120_000 };
describe('the database, opener and device-information sets', LIMIT, () => {
  let app;
  let openedUrls;
  before(async () => {
    app = await startHost({ name: 'sets-misc' });
    openedUrls = await registerUrlRecorder(app.dirs);
  });
  after(() => app?.stop());

  test('a database below databases: load, change, read back, close', async () => {
    // A folder of its own: the client makes `databases` itself at start.
    const folder = join(app.dirs.appData, 'databases', 'e2e');
    const key = `sqlite:${join(folder, 'e2e.db')}`;
    const missingFolder = await app.invoke('plugin:sql|load', { db: key });
    assert.equal(missingFolder.ok, false);
    assert.match(missingFolder.error, /^unable to open database file .*: the folder .* does not exist$/);

    assert.equal((await app.invoke('plugin:fs|mkdir', { path: folder, options: { recursive: true } })).ok, true);
    const steps = [
      ['plugin:sql|load', { db: key }, { ok: true, value: key }],
      [
        'plugin:sql|execute',
        {
          db: key,
          query:
            'CREATE TABLE docs(id INTEGER PRIMARY KEY, checksum TEXT NOT NULL, size INTEGER);' +
            'INSERT INTO docs(checksum, size) VALUES ($2, $1); INSERT INTO docs(checksum, size) VALUES ($1 || $2, 7);',
          values: [3, 'abc'],
        },
        { ok: true, value: [2, 2] },
      ],
      [
        'plugin:sql|select',
        { db: key, query: 'SELECT id, checksum, size FROM docs WHERE size >= $1 ORDER BY id', values: [3] },
        {
          ok: true,
          value: [
            { id: 1, checksum: 'abc', size: 3 },
            { id: 2, checksum: '3abc', size: 7 },
          ],
        },
      ],
      ['plugin:sql|close', { db: key }, { ok: true, value: true }],
      ['plugin:sql|select', { db: key, query: 'SELECT 1', values: [] }, { ok: false, error: `database ${key} not loaded` }],
    ];
    for (const [cmd, args, expected] of steps) assert.deepEqual(await app.invoke(cmd, args), expected, cmd);

    const outside = join(app.dirs.appData, 'data', 'e2e.db');
    assert.deepEqual(await app.invoke('plugin:sql|load', { db: `sqlite:${outside}` }), {
      ok: false,
      error: `forbidden path: ${outside}`,
    });
  });

  test('URLs go to the desktop handler, other addresses are refused', async () => {
    const file = 'file:///etc/hostname';
    assert.deepEqual(await app.invoke('plugin:opener|open_url', { url: file }), {
      ok: false,
      error: `Not allowed to open url ${file}`,
    });
    const url = 'https://docs.tamorlink.test/open?a=1&b=%C3%A4';
    assert.deepEqual(await app.invoke('plugin:opener|open_url', { url }), { ok: true, value: null });
    await waitFor('the desktop handler to get the URL', async () => (await openedUrls()).includes(url));
  });

  test('link clicks that would open a new browsing context go to the desktop handler', async () => {
    const base = 'https://links.tamorlink.test/';
    // [case, anchor attributes, click options, whether the page prevents it first, taken over]
    const cases = [
      ['new window', { target: '_blank' }, {}, false, true],
      ['new window, any case', { target: '_BLANK' }, {}, false, true],
      ['control held', {}, { ctrlKey: true }, false, true],
      ['shift held', {}, { shiftKey: true }, false, true],
      ['mail address', { target: '_blank', href: 'mailto:crew@tamorlink.test' }, {}, false, true],
      ['click on a child of the link', { target: '_blank', child: true }, {}, false, true],
      ['same window, another address', {}, {}, false, true],
      ['same window by name, another address', { target: '_top' }, {}, false, true],
      ['same window, own address', { href: 'tamorlink://localhost/settings' }, {}, false, false],
      ['a named frame of the page', { target: 'news-frame' }, {}, false, false],
      ['meta held', { target: '_blank' }, { metaKey: true }, false, false],
      ['alt held', { target: '_blank' }, { altKey: true }, false, false],
      ['middle button', { target: '_blank' }, { button: 1 }, false, false],
      ['the page prevented it', { target: '_blank' }, {}, true, false],
      ['file address', { target: '_blank', href: 'file:///etc/hostname' }, {}, false, false],
      ['anchor without address', { target: '_blank', href: null }, {}, false, false],
    ].map(([name, anchor, click, pagePrevents, taken]) => ({
      name,
      anchor: { href: `${base}${encodeURIComponent(name)}`, ...anchor },
      click,
      pagePrevents,
      taken,
    }));
    const seen = await inPage(
      app.driver,
      `const [cases] = args;
       const results = [];
       // Runs after the host's listener (registered later on the window): notes its decision and
       // keeps any untaken click from leaving the page.
       const note = (event) => { results.push(event.defaultPrevented); event.preventDefault(); };
       window.addEventListener('click', note);
       for (const c of cases) {
         const a = document.createElement('a');
         if (c.anchor.href !== null) a.setAttribute('href', c.anchor.href);
         if (c.anchor.target) a.target = c.anchor.target;
         const inner = document.createElement('span');
         inner.textContent = c.name;
         a.append(inner);
         if (c.pagePrevents) a.addEventListener('click', (event) => event.preventDefault());
         document.body.append(a);
         (c.anchor.child ? inner : a).dispatchEvent(
           new MouseEvent('click', { bubbles: true, cancelable: true, composed: true, button: 0, ...c.click }));
         a.remove();
       }
       window.removeEventListener('click', note);
       return results;`,
      cases,
    );
    assert.deepEqual(
      Object.fromEntries(cases.map((c, i) => [c.name, seen[i]])),
      Object.fromEntries(cases.map((c) => [c.name, c.taken || c.pagePrevents])),
    );

    // A real click of a person on a link that opens a new window.
    const real = `${base}real-click`;
    await app.driver.executeScript(
      `const a = document.createElement('a');
       a.id = 'e2e-link'; a.href = arguments[0]; a.target = '_blank'; a.textContent = 'open';
       a.style.cssText = 'position:fixed;left:0;top:0;width:200px;height:60px;z-index:99999;background:#fff;display:block';
       document.body.append(a);`,
      real,
    );
    await app.driver.findElement(By.id('e2e-link')).click();
    await app.driver.executeScript(`document.getElementById('e2e-link').remove();`);

    const expected = [...cases.filter((c) => c.taken).map((c) => c.anchor.href), real];
    const opened = await waitFor('the desktop handler to get every taken link', async () => {
      const urls = await openedUrls();
      return expected.every((url) => urls.includes(url)) ? urls : false;
    });
    const links = opened.filter((url) => url.startsWith(base) || url.startsWith('mailto:'));
    assert.deepEqual([...links].sort(), [...expected].sort());
  });

  test('the battery reading has a level from 0 to 100', async () => {
    const answer = await app.invoke('plugin:device-info|get_battery_info');
    assert.equal(answer.ok, true, answer.error);
    assert.ok(Number.isInteger(answer.value.level) && answer.value.level >= 0 && answer.value.level <= 100);
    assert.equal(typeof answer.value.isCharging, 'boolean');
    assert.ok(['charging', 'discharging', 'full', 'unknown', 'notcharging'].includes(answer.value.batteryState));
  });
});
