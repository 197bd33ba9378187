// The document pages and the search in the real program against the demo data of the sync fake,
// brought by a real first synchronisation: walking a page of two folder pages down and back,
// filtering and carrying the filter into the search, opening a hit in its folder, removing a
// downloaded timetable by swipe, and the site icons of the web pages.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { Key } from 'selenium-webdriver';

import { allActions } from '../sync-fake/actions/index.mjs';
import { demoServerData } from '../sync-fake/demo.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { documentSeam } from './document-seam.mjs';
import { OWN_ORIGIN, inPage, startHost, waitFor } from './harness.mjs';
import { address, submit, typeInto, waitForAddress } from './login-steps.mjs';

const run = promisify(execFile);
const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');

describe('the document pages and the search', { timeout: 300_000 }, () => {
  let fake;
  let app;
  const dana = () => fake.data.users[0];
  const alive = () => ({ alive: app.running });

  /** The entries of the selection column: uuid and shown name. */
  const entries = () =>
    inPage(
      app.driver,
      `return [...document.querySelectorAll('client-pages-documents-selection ion-item.doc-file-item')]
         .map((item) => [item.dataset.uuid, item.querySelector('.doc-file-name').textContent.trim()]);`,
    );
  const title = () => inPage(app.driver, `return document.querySelector('client-pages-documents-selection .col-list-title')?.textContent.trim();`);
  const entriesNow = (what, check) => waitFor(what, async () => ((await check(await entries())) ? entries() : false), alive());
  const choose = (uuid) =>
    waitFor(
      `the entry ${uuid}`,
      () => inPage(app.driver, `const item = document.querySelector(args[0]); if (!item) return false; item.click(); return true;`, `client-pages-documents-selection ion-item[data-uuid="${uuid}"]`),
      alive(),
    );
  const back = () => inPage(app.driver, `document.querySelector('client-pages-documents-selection .col-list-back-button').click(); return true;`);
  const overlay = () =>
    inPage(
      app.driver,
      `const overlay = document.querySelector('tamorlink-ui-components-search-overlay');
       return {
         visible: !overlay.classList.contains('search-overlay-hidden'),
         term: overlay.querySelector('.search-term-input input')?.value ?? null,
         groups: [...overlay.querySelectorAll('.search-group')].map((group) => [
           group.dataset.context,
           group.querySelector('.search-group-header').textContent.trim().replace(/\\s+/g, ' '),
           group.querySelectorAll('ion-item.doc-file-item').length,
         ]),
       };`,
    );

  before(async () => {
    await promisify(execFile)(setupScript);
    // Unpaced, so the first synchronisation takes seconds.
    const { downloadMode: _paced, ...data } = await demoServerData();
    fake = await startSyncFake({ data, actions: allActions, port: 443 });
    app = await startHost({ name: 'documents-lists' });
    await waitForAddress(app, '/login/server');
    await typeInto(app, 'server', fake.hostName);
    await typeInto(app, 'registrationPassword', fake.data.registrationPassword);
    await submit(app);
    await waitForAddress(app, '/login/user');
    await typeInto(app, 'email', dana().email);
    await typeInto(app, 'password', dana().password);
    await submit(app);
    await waitFor('the first synchronisation', async () => fake.requests('clientsync/finished').length === 1 && (await address(app)) === '/home', {
      ...alive(),
      limitMs: 120_000,
    });
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  test('a page of two folder pages: three levels down and back, then a filter carried into the search', async () => {
    await app.driver.get(`${OWN_ORIGIN}/documents/everyone`);
    await entriesNow('the two folder pages', (shown) => shown.length === 2);
    assert.deepEqual(await entries(), [
      ['alm-everyone', 'Dokumente für alle'],
      ['alm-handbook', 'Betriebshandbuch'],
    ]);
    assert.equal(await title(), 'Für alle');

    const path = [
      ['alm-handbook', 'Betriebshandbuch'],
      ['hb-1', 'Betrieb'],
      ['hb-1-1', 'Regeln'],
      ['hb-1-1-2', 'Signale'],
    ];
    for (const [uuid, name] of path) {
      await choose(uuid);
      await waitFor(`the folder ${name}`, async () => (await title()) === name, alive());
    }
    assert.deepEqual((await entries()).map(([, name]) => name), ['Signale Betrieb 01', 'Signale Betrieb 02', 'Signale Betrieb 03', 'Signale Betrieb 04']);
    for (const name of ['Regeln', 'Betrieb', 'Betriebshandbuch', 'Für alle']) {
      await back();
      await waitFor(`back in ${name}`, async () => (await title()) === name, alive());
    }

    // Down again and filter the topic's files by name.
    for (const [uuid, name] of path) {
      await choose(uuid);
      await waitFor(`the folder ${name}`, async () => (await title()) === name, alive());
    }
    const filter = await app.driver.findElement({ css: 'client-pages-documents-selection .col-list-searchbar input' });
    await filter.sendKeys('02');
    await entriesNow('the filtered list', (shown) => shown.length === 1);
    assert.deepEqual(await entries(), [['hb-1-1-2-2', 'Signale Betrieb 02']]);
    await filter.sendKeys(Key.BACK_SPACE, Key.BACK_SPACE, 'signale');
    await entriesNow('the files matching "signale"', (shown) => shown.length === 4);
    await inPage(app.driver, `document.querySelector('.documents-show-more').click(); return true;`);
    // 4 chapters × 3 sections × 4 files, in the area of the page.
    const shown = await waitFor('the search results', async () => ((await overlay()).groups.length > 0 ? overlay() : false), alive());
    assert.deepEqual(shown, { visible: true, term: 'signale', groups: [['everyone', '48 Ergebnisse in "Für alle"', 48]] });
  });

  test('a hit opens its folder, and the overlay reopens on the same term', async () => {
    await waitFor('the overlay', async () => (await overlay()).visible, alive());
    // Results come in path order: the first lies below Allgemeines/Grundlagen/Signale.
    await inPage(app.driver, `document.querySelector('tamorlink-ui-components-search-overlay ion-item.doc-file-item').click(); return true;`);
    await waitFor('the hit’s page', async () => (await address(app)) === '/documents/everyone/hb-0-0-2-1', alive());
    await waitFor('the hit’s folder', async () => (await title()) === 'Signale', alive());
    assert.equal((await overlay()).visible, false);
    assert.deepEqual((await entries()).map(([uuid]) => uuid), ['hb-0-0-2-1', 'hb-0-0-2-2', 'hb-0-0-2-3', 'hb-0-0-2-4']);
    assert.equal(await inPage(app.driver, `return !!document.querySelector('ion-item.doc-file-active[data-uuid="hb-0-0-2-1"]');`), true);

    await inPage(app.driver, `document.querySelector('tamorlink-ui-components-side-menu-search-button ion-button').click(); return true;`);
    const reopened = await waitFor('the reopened overlay', async () => ((await overlay()).groups.length > 0 ? overlay() : false), alive()).catch(async (error) => {
      error.message += ` (${JSON.stringify(await overlay())}, ${await address(app)})`;
      throw error;
    });
    assert.deepEqual(reopened, { visible: true, term: 'signale', groups: [['everyone', '48 Ergebnisse in "Für alle"', 48]] });
    await inPage(app.driver, `document.querySelector('.search-overlay-close').click(); return true;`);
    await waitFor('the overlay to close', async () => !(await overlay()).visible, alive());
    // The folders the jump opened are a stack like any other.
    for (const name of ['Grundlagen', 'Allgemeines', 'Betriebshandbuch']) {
      await back();
      await waitFor(`back in ${name}`, async () => (await title()) === name, alive());
    }
  });

  test('a downloaded timetable goes by swipe: its ownership row and its file are gone', async () => {
    const entry = fake.data.almanacs.find((almanac) => almanac.identifier === 'alm-timetables').files.find((file) => file.uuid === 'tt-re1');
    const device = fake.data.devices.at(-1);
    const url =
      fake.actionUrl('clientsync/downloadTrainscheduleFile') +
      `?syncDeviceIdCode=${encodeURIComponent(device.deviceIdCode)}&syncSecret=${encodeURIComponent(device.syncSecret)}&uuid=tt-re1`;
    const profile = { userId: dana().id, customerId: fake.data.customerId };
    assert.equal(await documentSeam(app, 'download', profile, { checksum: entry.checksum, url }), null);
    const db = join(app.dirs.appData, 'databases', 'tamorlink-ownerships.db');
    const rows = async () =>
      (await run('sqlite3', ['-readonly', db, `SELECT scope FROM document_ownership WHERE checksum = '${entry.checksum}'`])).stdout.trim();
    assert.equal(await rows(), `${profile.userId}_${profile.customerId}`);

    await app.driver.get(`${OWN_ORIGIN}/documents/trainschedules`);
    await choose('tt-2024');
    await waitFor('the timetable files', async () => (await entries()).some(([uuid]) => uuid === 'tt-re1'), alive());
    const marker = (uuid) => inPage(app.driver, `return !!document.querySelector('ion-item[data-uuid="${uuid}"] .doc-file-cloud');`);
    // The start's automatic run may hold the availability until it ends.
    await waitFor('the downloaded timetable without the cloud marker', async () => !(await marker('tt-re1')), alive());
    assert.equal(await marker('tt-re2'), true);

    // The swipe itself, then the option it uncovers.
    await inPage(app.driver, `await document.querySelector('ion-item[data-uuid="tt-re1"]').closest('ion-item-sliding').open('end'); return true;`);
    assert.equal(await inPage(app.driver, `return document.querySelectorAll('ion-item-option[data-action="deleteDownload"]').length;`), 1);
    await inPage(app.driver, `document.querySelector('ion-item-option[data-action="deleteDownload"]').click(); return true;`);
    // Pressed until the alert goes: it takes no press before it is shown.
    await waitFor(
      'the confirmation',
      () =>
        inPage(
          app.driver,
          `const alert = document.querySelector('ion-alert');
           if (!alert) return true;
           alert.querySelector('button.danger-button')?.click();
           return false;`,
        ),
      alive(),
    );
    await waitFor('the ownership to go', async () => (await rows()) === '', alive()).catch(async (error) => {
      const alerts = await inPage(app.driver, `return [...document.querySelectorAll('ion-alert')].map((a) => a.outerHTML.slice(0, 600));`);
      error.message += ` (${JSON.stringify(alerts)})`;
      throw error;
    });
    await waitFor('the cloud marker', () => marker('tt-re1'), alive());
    // The marker follows the ownership row, which goes before the file: on a loaded machine the
    // marker may show while the file is still being deleted.
    await waitFor('the file to go', () => !existsSync(join(app.dirs.appData, 'data', entry.checksum)), alive());
  });

  test('the web pages show their site icons, one request per host', async () => {
    fake.reset();
    await app.driver.get(`${OWN_ORIGIN}/documents/websites`);
    await waitFor('both site icons', async () => (await inPage(app.driver, `return document.querySelectorAll('img.doc-file-site-icon').length;`)) === 2, alive());
    const domains = fake.requests('favicons').map((request) => new URLSearchParams(request.query).get('domain')).sort();
    assert.deepEqual(domains, ['fahrplan.tamor-sync.test', 'intranet.tamorlink.test']);
  });
});
