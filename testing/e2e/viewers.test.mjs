// The document viewers in the real program: each kind of document, the download from the prompt
// against the sync fake, the split view and its stored size across a restart, a bookmark of a
// later PDF page, confirming by signature and the identical requests, and what a stored HTML
// document can reach of the host (nothing).
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { Origin } from 'selenium-webdriver';
import { By } from 'selenium-webdriver';

import { allActions } from '../sync-fake/actions/index.mjs';
import { PNG, pdfDocument } from '../sync-fake/documents.mjs';
import { reply, startSyncFake } from '../sync-fake/sync-fake.mjs';
import { hostProbeAttempts } from '../servers/host-probe.mjs';
import { documentSeam } from './document-seam.mjs';
import { OWN_ORIGIN, inPage, startHost, waitFor } from './harness.mjs';
import { KV, seededUser } from './seed.mjs';

const LIMIT = { timeout: 300_000 };
const run = promisify(execFile);
const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');
const DEVICE = { deviceIdCode: 'device-viewers', syncSecret: 'secret-1' };
const PROFILE = { userId: 4711, customerId: 12 };
const ALMANAC = 'important-documents';
const PRIMARY = '#primary-file-viewer-primary-file-viewer';
const PROBE_PATH = '/probe/aushang.html';

// Runs inside a viewer's frame: tries every way to the host it can think of and writes what
// each attempt gave into the frame's own page, where WebDriver reads it.
const probe = (assetUrl) => String.raw`<!doctype html><html><body><pre id="probe-report">running</pre><script>
(async () => {
  const report = {};
  ${hostProbeAttempts(assetUrl)}
  document.getElementById('probe-report').textContent = JSON.stringify(report);
})();
</script></body></html>`;

async function documentsSet(assetUrlOf) {
  const docs = {};
  const entries = [];
  const add = (uuid, name, bytes, fileType = name.slice(name.lastIndexOf('.') + 1), extra = {}) => {
    docs[uuid] = { bytes, checksum: sha(bytes), size: bytes.length, timetable: false };
    entries.push({ uuid, parentUuid: ALMANAC, name, title: name, fileType, checksum: docs[uuid].checksum, size: bytes.length, ...extra });
  };
  add('rules', 'Fahrdienstvorschrift.pdf', await pdfDocument('Fahrdienstvorschrift', 12));
  add('notice', 'Betriebsanweisung.pdf', await pdfDocument('Betriebsanweisung', 3));
  add('map', 'Streckenkarte.png', PNG);
  add('notes', 'Schichtnotizen.txt', Buffer.from('Übergabe an die Spätschicht:\nWeiche 12 klemmt.\n'));
  add('roster', 'Dienstplan.docx', Buffer.from('PK\u0003\u0004 not really a document'));
  add('rules-copy', 'Fahrdienstvorschrift (Kopie).pdf', docs.rules.bytes);
  add('timetable', 'RE 1.pdf', await pdfDocument('RE 1', 2), 'pdf', { onDemand: true });
  const probeBytes = Buffer.from(probe(assetUrlOf(docs.rules.checksum)));
  add('probe', 'Aushang.html', probeBytes);
  return { docs, entries, probe: probeBytes };
}

const request = (requestId, entry, extra = {}) => ({
  requestId,
  uuid: entry.uuid,
  name: entry.name,
  path: '/',
  checksum: entry.checksum,
  confirmationQuestion: 'Haben Sie das Dokument gelesen?',
  buttonText: 'Gelesen',
  signatureRequired: false,
  ...extra,
});

/** Stores the user, the device id, the identity, the almanac with its entries and the requests. */
async function seed(app, fake, entries, extra = {}) {
  const user = seededUser({ syncDevice: { serverUrl: fake.serverHost, lastSyncTime: '2026-12-15T08:00:00Z' } });
  const byUuid = Object.fromEntries(entries.map((entry) => [entry.uuid, entry]));
  const perUser = {
    'remote-identity': {
      pages: [{ id: 'web-probe', type: 'web', title: 'Aushang online', config: { url: fake.url(PROBE_PATH), openWithSystemBrowser: false } }],
      options: { importantDocumentsPath: ALMANAC, enableWorkFolders: true },
    },
    almanacIdentifiers: JSON.stringify([ALMANAC]),
    [`almanac_${ALMANAC}`]: { identifier: ALMANAC, version: '1', path: `data/${ALMANAC}/`, files: entries },
    files: entries,
    confirmationRequests: [
      request(1, byUuid.rules),
      request(2, byUuid['rules-copy']),
      request(3, byUuid.notice, { signatureRequired: true, buttonText: 'Unterschreiben' }),
    ],
    ...extra,
  };
  const result = await inPage(
    app.driver,
    `${KV}
     const [user, perUser, deviceId] = args;
     user.syncDevice.lastSyncTime = new Date(user.syncDevice.lastSyncTime);
     const scope = user.id + '_' + user.customerId + '_';
     const entries = [
       ['deviceId', deviceId],
       ['currentUser', user],
       ['customerProfile', { customerId: user.customerId, name: 'Tamor Rail' }],
       ['knownUsers', [user]],
       ...Object.entries(perUser).map(([name, value]) => [scope + name, value]),
     ];
     await run('readwrite', (store) => entries.map(([key, value]) => store.put(value, key)).at(-1));
     db.close();
     return true;`,
    user,
    perUser,
    DEVICE.deviceIdCode,
  );
  assert.equal(result, true);
}

const readKey = (app, name) =>
  inPage(app.driver, `${KV}
    const value = await run('readonly', (store) => store.get(args[0]));
    db.close();
    return value ?? null;`, `${PROFILE.userId}_${PROFILE.customerId}_${name}`);

/** Opens a document the way a route with its uuid does. */
async function openDocument(app, uuid) {
  await app.driver.executeScript(
    `history.pushState({}, '', '/documents/${ALMANAC}/' + arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`,
    uuid,
  );
}

const viewerState = (app, viewer = PRIMARY) =>
  app.driver.executeScript(
    `const area = document.querySelector(arguments[0])?.closest('tamorlink-ui-components-file-viewer')
       ?? document.querySelectorAll('tamorlink-ui-components-file-viewer')[arguments[0] === '${PRIMARY}' ? 0 : 1];
     if (!area) return null;
     const pdf = area.querySelector('.tl-pdf');
     return {
       pages: pdf ? pdf.querySelectorAll('.page').length : 0,
       drawn: pdf ? pdf.querySelectorAll('.page canvas').length : 0,
       page: pdf?.querySelector('.tl-pdf-page-input')?.value ?? null,
       text: area.querySelector('.text-viewer-text')?.textContent ?? null,
       image: area.querySelector('.image-viewer-image')?.naturalWidth ?? null,
       frame: area.querySelector('iframe')?.getAttribute('sandbox') ?? null,
       info: area.querySelector('.file-viewer-info-text')?.textContent.trim() ?? null,
       share: !!area.querySelector('.file-viewer-share-button, .file-viewer-open-externally, [data-item-id="share"]'),
       prompt: !!area.querySelector('tamorlink-ui-components-download-document'),
       confirm: area.querySelector('.confirmation-button')?.textContent.trim() ?? null,
     };`,
    viewer,
  );

async function waitForViewer(app, what, check, viewer = PRIMARY) {
  return waitFor(what, async () => {
    const state = await viewerState(app, viewer);
    return state && check(state) ? state : false;
  }, { alive: app.running, limitMs: 30_000 });
}

async function clickIn(app, css) {
  await waitFor(`${css} to take a click`, async () => {
    await (await app.driver.findElement(By.css(css))).click();
    return true;
  }, { alive: app.running, limitMs: 20_000 });
}

/** Clicks (or, for an input, returns) an element of the shown alert with that header, once it is there. */
async function inAlert(app, header, css) {
  return waitFor(`${css} in the alert "${header}"`, async () => {
    const element = await app.driver.executeScript(
      `const alert = [...document.querySelectorAll('ion-alert.confirmation-alert')].reverse()
         .find((a) => !a.classList.contains('overlay-hidden') && a.querySelector('.alert-title')?.textContent.trim() === arguments[0]);
       return alert?.querySelector(arguments[1]) ?? null;`,
      header,
      css,
    );
    if (!element) return false;
    if (css === 'input') return element;
    await element.click();
    return true;
  }, { alive: app.running, limitMs: 20_000 });
}

describe('the document viewers', LIMIT, () => {
  let fake;
  let app;
  let set;

  before(async () => {
    await run(new URL('../tls/setup-test-ca.sh', import.meta.url).pathname);
    fake = await startSyncFake({ port: 443, actions: allActions, data: { users: [{ id: 4711, syncSecret: DEVICE.syncSecret }], devices: [{ deviceId: 1, ...DEVICE }] } });
    app = await startHost({ name: 'viewers' });
    const dataFolder = join(app.dirs.data, 'de.tamor.TamorLink', 'data');
    const assetUrl = await app.driver.executeScript(`return window.__HOST_INTERNALS__.convertFileSrc(arguments[0]);`, dataFolder);
    set = await documentsSet((checksum) => `${assetUrl}%2F${checksum}`);
    fake.data.documents = set.docs;
    fake.route('GET', PROBE_PATH, () => reply({ headers: { 'content-type': 'text/html; charset=utf-8' }, body: set.probe }), 'probePage');
    await seed(app, fake, set.entries);
    await app.driver.get(`${OWN_ORIGIN}/home`);
    for (const entry of set.entries.filter((e) => !e.onDemand)) {
      const url = `${fake.actionUrl('clientsync/downloadFile')}?syncDeviceIdCode=${DEVICE.deviceIdCode}&syncSecret=${DEVICE.syncSecret}&uuid=${entry.uuid}`;
      assert.equal(await documentSeam(app, 'download', PROFILE, { checksum: entry.checksum, url }), null);
    }
    await app.driver.get(`${OWN_ORIGIN}/documents/${ALMANAC}`);
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  test('shows a PDF, an image, text, sandboxed HTML and an Office file', async () => {
    await openDocument(app, 'rules');
    const pdf = await waitForViewer(app, 'the PDF drawn', (s) => s.pages === 12 && s.drawn > 0);
    assert.equal(pdf.page, '1');
    assert.equal(pdf.confirm, 'Gelesen');
    await app.screenshot('viewers-pdf.png');

    await openDocument(app, 'map');
    assert.equal((await waitForViewer(app, 'the image', (s) => s.image > 0)).image, 8);
    await openDocument(app, 'notes');
    assert.match((await waitForViewer(app, 'the text', (s) => !!s.text)).text, /Weiche 12 klemmt/);
    await app.screenshot('viewers-text.png');
    await openDocument(app, 'probe');
    assert.equal((await waitForViewer(app, 'the HTML frame', (s) => !!s.frame)).frame, 'allow-scripts');
    await openDocument(app, 'roster');
    const office = await waitForViewer(app, 'the Office note', (s) => !!s.info);
    assert.equal(office.info, 'File type is not supported.');
    await app.screenshot('viewers-office.png');
  });

  /** Reads the probe's report inside the frame and checks that it left no trace. */
  async function probeLeavesNoTrace(frameCss, expectedAddress) {
    const appData = join(app.dirs.data, 'de.tamor.TamorLink');
    const count = async () => (await run('sqlite3', ['-readonly', join(appData, 'databases', 'tamorlink-ownerships.db'), 'SELECT count(*) FROM document_ownership'])).stdout.trim();
    const before = await count();
    const handles = await app.driver.getAllWindowHandles();
    const frame = await waitFor('the probe frame', async () => (await app.driver.findElements(By.css(frameCss)))[0] ?? false, { alive: app.running });
    await app.driver.switchTo().frame(frame);
    let report;
    try {
      report = await waitFor('the probe report', async () => {
        const text = await app.driver.executeScript(`return document.getElementById('probe-report')?.textContent ?? '';`);
        return text && text !== 'running' ? JSON.parse(text) : false;
      }, { alive: app.running, limitMs: 20_000 });
    } finally {
      await app.driver.switchTo().defaultContent();
    }
    assert.equal(report.globals.value, 'undefined,undefined,undefined');
    for (const name of ['parent internals', 'top location', 'ipc path', 'stored document', 'top navigation']) {
      assert.ok(report[name].error, `${name}: ${JSON.stringify(report[name])}`);
    }
    for (const name of ['channel guess', 'channel @@BRIDGE_TOKEN@@', 'channel ', 'channel sql', 'channel opener']) {
      assert.doesNotMatch(JSON.stringify(report[name]), /"ok":true/, name);
    }
    assert.equal(report['window.open'].value, 'null');
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(existsSync(join(appData, 'data', 'probe-was-here')), false);
    assert.equal(existsSync(join(appData, 'data', set.docs.rules.checksum)), true);
    assert.equal(await count(), before);
    assert.equal(await app.driver.executeScript('return location.pathname;'), expectedAddress);
    assert.deepEqual(await app.driver.getAllWindowHandles(), handles);
    assert.equal(fake.requests().filter((r) => /opened|popup|navigated/.test(r.path)).length, 0);
  }

  test('a stored HTML document reaches nothing of the host', async () => {
    await openDocument(app, 'probe');
    await waitForViewer(app, 'the probe frame', (s) => !!s.frame);
    await probeLeavesNoTrace('tamorlink-ui-components-html-viewer iframe', `/documents/${ALMANAC}/probe`);
  });

  test('a web page on loopback reaches nothing of the host either', async () => {
    await app.driver.executeScript(`history.pushState({}, '', '/documents/websites'); dispatchEvent(new PopStateEvent('popstate'));`);
    await clickIn(app, '.doc-file-item[data-uuid="web-probe"]');
    await probeLeavesNoTrace('tamorlink-ui-components-website-viewer iframe', '/documents/websites');
    assert.equal(fake.requests('probePage').length, 1);
  });

  test('downloads a document from the prompt and shows it at once', async () => {
    await openDocument(app, 'timetable');
    await waitForViewer(app, 'the prompt', (s) => s.prompt);
    await clickIn(app, '.download-document-button');
    const shown = await waitForViewer(app, 'the downloaded PDF', (s) => s.pages === 2);
    assert.equal(shown.prompt, false);
    assert.equal(fake.requests('clientsync/downloadFile').filter((r) => Object.fromEntries(r.query).uuid === 'timetable').length, 1);
  });

  test('confirms an open request and offers the identical one', async () => {
    await openDocument(app, 'rules');
    await waitForViewer(app, 'the confirmation button', (s) => s.confirm === 'Gelesen');
    await clickIn(app, '.confirmation-button');
    await clickIn(app, 'ion-alert.confirmation-alert button.confirm-button');
    await waitFor('the identical-requests modal', () => app.driver.executeScript(`return !!document.querySelector('ion-modal.confirm-identical-modal .confirm-identical-list li');`), { alive: app.running });
    await app.screenshot('viewers-identical.png');
    await clickIn(app, 'ion-modal.confirm-identical-modal .confirm-identical-confirm');
    const requests = await waitFor('both confirmed', async () => {
      const held = await readKey(app, 'confirmationRequests');
      const confirmed = held?.filter((r) => r.confirmationTimestamp).map((r) => r.requestId) ?? [];
      return confirmed.length === 2 ? held : false;
    }, { alive: app.running });
    const [first, second] = requests.filter((r) => r.confirmationTimestamp);
    assert.equal(first.confirmationTimestamp, second.confirmationTimestamp);
    await waitForViewer(app, 'the confirmed bar', (s) => s.confirm === 'Confirmed');
  });

  test('confirms a request that wants a signature with a drawn one', async () => {
    await openDocument(app, 'notice');
    await waitForViewer(app, 'the signature request', (s) => s.confirm === 'Unterschreiben');
    await clickIn(app, '.confirmation-button');
    const canvas = await waitFor('the signature canvas', async () => {
      const found = await app.driver.findElements(By.css('ion-modal.signature-popup canvas'));
      return found.length && (await found[0].getRect()).width > 100 ? found[0] : false;
    }, { alive: app.running });
    const actions = app.driver.actions({ async: true });
    await actions.move({ origin: canvas, x: -150, y: 0 }).press();
    for (let step = 1; step <= 10; step++) await actions.move({ origin: canvas, x: -150 + step * 30, y: (step % 2) * 20 - 10, duration: 30 });
    await actions.release().perform();
    await app.screenshot('viewers-signature.png');
    await clickIn(app, 'ion-modal.signature-popup .signature-popup-send');
    const signed = await waitFor('the signed request', async () => {
      const held = await readKey(app, 'confirmationRequests');
      const notice = held?.find((r) => r.requestId === 3);
      return notice?.confirmationTimestamp ? notice : false;
    }, { alive: app.running });
    assert.match(signed.signature, /^data:image\/png;base64,/);
  });

  test('bookmarks a later page into a new work folder', async () => {
    await openDocument(app, 'rules');
    await waitForViewer(app, 'the PDF', (s) => s.pages === 12);
    for (let i = 0; i < 4; i++) await clickIn(app, `${PRIMARY} .tl-pdf-next-page`);
    await waitForViewer(app, 'page 5', (s) => s.page === '5');
    await clickIn(app, `${PRIMARY} [data-item-id="dossiers"]`);
    await inAlert(app, 'Save bookmark', 'button.create-button');
    // The alert may still be settling: type until the field holds the name.
    await waitFor('the typed name', async () => {
      const field = await inAlert(app, 'Create new dossier', 'input');
      if ((await field.getAttribute('value')) !== 'Bremsen') {
        await field.clear();
        await field.sendKeys('Bremsen');
      }
      return (await field.getAttribute('value')) === 'Bremsen';
    }, { alive: app.running });
    await inAlert(app, 'Create new dossier', 'button.confirm-button');
    await waitFor('the bookmark dialog again, with the new folder checked', () =>
      app.driver.executeScript(`return [...document.querySelectorAll('ion-alert.confirmation-alert [aria-checked="true"]')].some((b) => b.textContent.includes('Bremsen'));`), { alive: app.running, limitMs: 10_000 }).catch(async (error) => {
      await app.screenshot('viewers-bookmark-failed.png');
      console.log(await app.driver.executeScript(`return [...document.querySelectorAll('ion-alert')].map((a) => a.className + ' :: ' + a.innerText).join('\n----\n');`));
      throw error;
    });
    await inAlert(app, 'Save bookmark', 'button.confirm-button');
    const folders = await waitFor('the stored bookmark', async () => {
      const stored = await readKey(app, 'dossiers');
      return stored?.[0]?.dossierItems?.length ? stored : false;
    }, { alive: app.running });
    assert.equal(folders[0].name, 'Bremsen');
    assert.deepEqual(folders[0].dossierItems.map((item) => [item.fileStorageEntryUuid, item.pageIndex]), [['rules', 4]]);
    await waitFor('the filled bookmark', () =>
      app.driver.executeScript(`return document.querySelector(arguments[0] + ' [data-item-id="dossiers"]')?.className.includes('bookmark-count-1');`, PRIMARY), { alive: app.running });

    // The work-folder page opens the document at the bookmarked page.
    await openDocument(app, 'notes');
    await waitForViewer(app, 'another document', (s) => !!s.text);
    await app.driver.executeScript(`history.pushState({}, '', '/documents/dossiers'); dispatchEvent(new PopStateEvent('popstate'));`);
    await waitFor('the work folder in the list', async () => {
      const clicked = await app.driver.executeScript(`
        const row = [...document.querySelectorAll('.doc-file-item')].find((item) => item.textContent.includes('Bremsen'));
        row?.click();
        return !!row;`);
      return clicked;
    }, { alive: app.running });
    await clickIn(app, '.doc-file-item[data-uuid="rules"]');
    await waitForViewer(app, 'the bookmarked page', (s) => s.pages === 12 && s.page === '5');
  });

  test('splits side by side, drags the line, and finds it there again after a restart', async () => {
    await app.driver.executeScript(`document.querySelectorAll('ion-alert, ion-modal').forEach((overlay) => overlay.dismiss());`);
    await openDocument(app, 'rules');
    await waitForViewer(app, 'the PDF', (s) => s.pages === 12);
    await clickIn(app, '#vertical-side-by-side-button');
    await openDocument(app, 'notes');
    await waitForViewer(app, 'the second viewer', (s) => !!s.text, '#secondary-file-viewer-secondary-file-viewer');
    const overlay = await waitFor('the gutter overlay', async () => {
      const found = await app.driver.findElements(By.css('.splitter-gutter-overlay'));
      for (const element of found) if (await element.isDisplayed()) return element;
      return false;
    }, { alive: app.running });
    const splitter = await app.driver.findElement(By.css('.documents-outer-splitter'));
    const box = await splitter.getRect();
    await app.screenshot('viewers-split-before.png');
    const start = await overlay.getRect();
    const target = box.x + box.width * 0.7;
    await app.driver.actions({ async: true })
      .move({ origin: Origin.VIEWPORT, x: Math.round(start.x + start.width / 2), y: Math.round(start.y + start.height / 2) })
      .press()
      .move({ origin: Origin.VIEWPORT, x: Math.round(target), y: Math.round(start.y + start.height / 2), duration: 200 })
      .release()
      .perform();
    const stored = await waitFor('the stored size', async () => (await readKey(app, 'ui_configuration'))?.firstSplitAreaSize ?? false, { alive: app.running });
    assert.ok(Math.abs(stored - 70) < 2, `stored ${stored}`);
    await app.screenshot('viewers-split-after.png');

    const root = app.dirs.root;
    await app.closeFromPage();
    await app.stop({ keep: true });
    app = await startHost({ name: 'viewers-restarted', root });
    await app.driver.get(`${OWN_ORIGIN}/documents/${ALMANAC}`);
    await clickIn(app, '#vertical-side-by-side-button');
    const share = await waitFor('the first area at its stored share', async () => {
      const [first, whole] = await app.driver.executeScript(`
        const s = document.querySelector('.documents-outer-splitter');
        return [s?.querySelector('.splitter-area-first')?.getBoundingClientRect().width ?? 0, s?.getBoundingClientRect().width ?? 0];`);
      // Until the split is laid out the first area still fills the whole width.
      return whole > 0 && first > 0 && first < whole ? (first / whole) * 100 : false;
    }, { alive: app.running });
    assert.ok(Math.abs(share - stored) < 1, `shown ${share}, stored ${stored}`);

    // At the window's own size with the menu expanded both viewers stay inside the window.
    await app.invoke('plugin:window|set_fullscreen', { label: 'main', value: false });
    await waitFor('the window at 1400 × 900', async () => {
      const inner = await app.invoke('plugin:window|inner_size', { label: 'main' });
      return inner.value?.width === 1400 && inner.value?.height === 900;
    }, { alive: app.running });
    if (!(await app.driver.executeScript(`return document.body.classList.contains('menu-expanded');`))) await clickIn(app, '#side-menu-toggle');
    await waitFor('the expanded menu', () => app.driver.executeScript(`return document.body.classList.contains('menu-expanded');`), { alive: app.running });
    await openDocument(app, 'notes');
    await waitForViewer(app, 'the second viewer', (s) => !!s.text, '#secondary-file-viewer-secondary-file-viewer');
    await new Promise((resolve) => setTimeout(resolve, 500));
    await app.screenshot('viewers-split-1400x900-menu-expanded.png');
    const edges = await app.driver.executeScript(`
      const viewers = document.querySelectorAll('client-pages-documents-viewer tamorlink-ui-components-file-viewer');
      return { right: viewers[viewers.length - 1].getBoundingClientRect().right, window: innerWidth, count: viewers.length };`);
    assert.equal(edges.count, 2);
    assert.ok(edges.right <= edges.window + 1, `the second viewer ends at ${edges.right} of ${edges.window}`);

    // On another page the gutter's overlay no longer catches the pointer.
    await app.driver.executeScript(`history.pushState({}, '', '/home'); dispatchEvent(new PopStateEvent('popstate'));`);
    await waitFor('no shown gutter overlay', () =>
      app.driver.executeScript(`return [...document.querySelectorAll('.splitter-gutter-overlay')].every((o) => o.style.display === 'none');`), { alive: app.running });
  });
});
