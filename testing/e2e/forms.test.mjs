// Forms in the real program against the sync-server fake: a demo form filled with every field
// type and submitted, drafts that survive a kill, and uploads whose outcome is open or refused.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { By } from 'selenium-webdriver';

import { allActions } from '../sync-fake/actions/index.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { OWN_ORIGIN, inPage, startHost, waitFor } from './harness.mjs';
import { address, click } from './login-steps.mjs';
import { KV } from './seed.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');

const DEVICE_ID = 'e2e-forms-device-1';
const SECRET = 'e2e-forms-secret-77';
// The demo's irregularity report: a text id and a decimal version, kept so up to the server.
const IRREGULARITY = 'F-103_1.1';
// A 2 × 2 red PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==', 'base64');

describe('forms', { timeout: 600_000 }, () => {
  let fake;
  let app;
  const dana = () => fake.data.users[0];
  const running = () => app.running();
  const until = (what, probe) => waitFor(what, probe, { alive: running });

  const readKey = (key) => inPage(app.driver, `${KV} const value = await run('readonly', (store) => store.get(args[0])); db.close(); return value ?? null;`, key);
  const drafts = async () => (await readKey(`${dana().id}_7_draftForms`)) ?? [];

  /** Dana's device as the client keeps it after a login; the first run starts at once. */
  async function startAsDana(name) {
    fake.data.devices.push({ deviceId: 1, deviceIdCode: DEVICE_ID, syncSecret: SECRET, userId: dana().id, migrated: true });
    dana().syncSecret = SECRET;
    app = await startHost({ name });
    await until('the login', async () => (await address(app)) === '/login/server');
    const syncDevice = { id: 1, customerId: 7, serverUrl: fake.serverHost, syncSecret: SECRET, registrationPassword: SECRET, migratedToLink5Device: true };
    const user = { id: dana().id, name: 'Dana Demo', email: dana().email, syncGroupName: dana().group, lang: 'de', customerId: 7, syncDevice };
    await inPage(
      app.driver,
      `${KV}
       const [user, deviceId] = args;
       await run('readwrite', (store) => {
         store.put(deviceId, 'deviceId');
         store.put([user], 'knownUsers');
         store.put({ customerId: 7, name: 'Tamor Rail' }, 'customerProfile');
         return store.put(user, 'currentUser');
       });
       db.close();
       return true;`,
      user,
      DEVICE_ID,
    );
    await runSynchronization();
  }

  /** A whole run, as the first synchronisation page starts it. */
  async function runSynchronization() {
    const finished = fake.requests('clientsync/finished').length;
    await inPage(
      app.driver,
      `${KV}
       const user = await run('readonly', (store) => store.get('currentUser'));
       delete user.syncDevice.lastSyncTime;
       await run('readwrite', (store) => store.put(user, 'currentUser'));
       db.close();
       return true;`,
    );
    await app.driver.get(`${OWN_ORIGIN}/initial-sync`);
    await until('the run to finish', async () => fake.requests('clientsync/finished').length > finished && (await address(app)).startsWith('/home'));
  }

  async function restart(name, how = 'SIGKILL') {
    const root = app.dirs.root;
    if (how === 'SIGKILL') process.kill(-app.pid, 'SIGKILL');
    await app.stop({ keep: true });
    app = await startHost({ name, root });
    await until('the home page', async () => (await address(app)).startsWith('/home'));
  }

  /** The forms page once the automatic run of the client's start is over: the page is busy during a run. */
  async function openForms() {
    const finished = fake.requests('clientsync/finished').length;
    await app.driver.get(`${OWN_ORIGIN}/forms`);
    await until('the run of the start', async () => fake.requests('clientsync/finished').length > finished);
    await until('the forms list', async () => (await app.driver.findElements(By.css('client-pages-forms-list-item'))).length > 0);
    await until('the page to be free', async () => app.driver.executeScript(`return [...document.querySelectorAll('.tab-button')].every((b) => !b.disabled);`));
  }

  const field = (id) => `ion-col[data-field="${id}"]`;

  async function typeIn(id, text, element = 'input') {
    const input = await until(`the field ${id}`, () => app.driver.findElement(By.css(`${field(id)} ${element}`)));
    await input.sendKeys(text);
  }

  async function confirmPicker(id) {
    await click(app, `${field(id)} ion-input`);
    await click(app, 'ion-modal.picker-modal.show-modal ion-button.picker-ok');
    await until(`the picker of ${id} to close`, async () => !(await app.driver.executeScript(`return !!document.querySelector('ion-modal.picker-modal.show-modal');`)));
  }

  async function chooseOption(id, optionText) {
    await click(app, `${field(id)} ion-select`);
    await until('the choice', async () => {
      const buttons = await app.driver.findElements(By.css('ion-alert.select-alert button.alert-radio-button'));
      for (const button of buttons) if ((await button.getText()).includes(optionText)) return (await button.click(), true);
      return false;
    });
    await click(app, 'ion-alert.select-alert .alert-button-group button:last-child');
    // The alert hands the focus back to the selection as it goes: type elsewhere only after that.
    await until('the choice to close', async () => !(await app.driver.executeScript(`return !!document.querySelector('ion-alert.select-alert');`)));
    await new Promise((resolve) => setTimeout(resolve, 300));
  }

  async function chooseFiles(id, paths) {
    const chooser = await until('the file chooser', () => app.driver.findElement(By.css(`${field(id)} input.file-chooser`)));
    await app.driver.executeScript('arguments[0].hidden = false;', chooser);
    await chooser.sendKeys(paths.join('\n'));
    await until('the chosen files', async () => (await app.driver.findElements(By.css(`${field(id)} .file-entry`))).length === paths.length);
  }

  async function drawSignature(id) {
    await click(app, `${field(id)} button.signature-area`);
    const canvas = await until('the signature pad', () => app.driver.findElement(By.css('ion-modal.signature-popup canvas')));
    await until('the pad to be sized', async () => (await canvas.getRect()).width > 100);
    await app.driver.actions({ async: true }).move({ origin: canvas, x: -60, y: 0 }).press().move({ origin: canvas, x: 0, y: 20, duration: 100 }).move({ origin: canvas, x: 60, y: -10, duration: 100 }).release().perform();
    await click(app, 'ion-modal.signature-popup ion-button.signature-popup-send');
    await until('the signature in the field', async () => app.driver.executeScript(`return !!document.querySelector('${field(id)} .signature-image');`));
  }

  /** Chooses a tab; a click while the page is busy (a run) is refused, so it is tried until it takes. */
  const openTab = (key) =>
    until(`the tab ${key}`, async () => {
      await app.driver.executeScript(`document.querySelector('.tab-button[data-tab="' + arguments[0] + '"]')?.click();`, key);
      return app.driver.executeScript(`return !!document.querySelector('.tab-button.selected[data-tab="' + arguments[0] + '"]');`, key);
    });

  /** Opens a list entry, tried until the page takes it (it refuses while busy). */
  const openEntry = (uid) =>
    until(`the entry ${uid}`, async () => {
      await app.driver.executeScript(`document.querySelector('client-pages-forms-list-item ion-item[data-uid="' + arguments[0] + '"]')?.click();`, uid);
      return app.driver.executeScript(`return !!document.querySelector('client-pages-forms-list-item ion-item.active[data-uid="' + arguments[0] + '"]');`, uid);
    });

  const act = (action) => click(app, `client-pages-forms-form-actions-header [data-action="${action}"]`);
  const toast = () => until('a toast', async () => app.driver.executeScript(`const t = [...document.querySelectorAll('ion-toast')].at(-1); return t ? t.header : false;`));
  const groupOf = (uid) =>
    app.driver.executeScript(
      `const item = document.querySelector('client-pages-forms-list-item ion-item[data-uid="' + arguments[0] + '"]');
       return item?.closest('ion-item-group')?.querySelector('ion-item-divider ion-label')?.textContent.trim() ?? null;`,
      uid,
    );

  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ data: demoData(), actions: allActions, port: 443 });
  });
  beforeEach(async () => {
    await app?.stop();
    app = undefined;
    fake.data = demoData();
    fake.reset();
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  test('every field type of a demo form filled in and submitted reaches the server in its format', async () => {
    const folder = await mkdtemp(join(tmpdir(), 'tamorlink-forms-'));
    const photo = join(folder, 'schaden.png');
    const note = join(folder, 'notiz.txt');
    await writeFile(photo, PNG);
    await writeFile(note, 'Bremse quietscht');
    await startAsDana('forms-submit');
    await openForms();

    const tabs = await app.driver.executeScript(`return [...document.querySelectorAll('.tab-button')].map((b) => b.textContent.trim());`);
    assert.deepEqual(tabs, ['Formulare (4)', 'Ausgefüllt']);
    await openEntry('101_2');
    await typeIn('vehicle_number', '94 80 0423 001-2');
    await typeIn('vehicle_mileage', '123456');
    await confirmPicker('vehicle_date');
    await confirmPicker('vehicle_time');
    await chooseOption('fault_severity', 'Mittel');
    await typeIn('fault_description', 'Bremse quietscht', 'textarea');
    await click(app, `${field('fault_outOfService')} ion-checkbox`);
    await chooseFiles('evidence_photos', [photo, note]);
    await drawSignature('evidence_signature');
    await app.screenshot('forms-filled.png');
    await act('send');

    assert.equal(await toast(), 'Formular wurde erfolgreich an den Server gesendet');
    const [submission] = fake.data.formSubmissions;
    assert.equal(submission.accepted, true);
    assert.deepEqual(submission.names, ['form', 'formId', 'syncSecret']);
    assert.match(submission.fileName, /^2_\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-\d{3}Z\.json$/);
    const { meta, data } = submission.json;
    assert.deepEqual([meta.formId, meta.formVersion, Number.isInteger(meta.savedAt)], [101, 2, true]);
    assert.deepEqual(Object.keys(data).sort(), [
      'evidence_divider', 'evidence_photos', 'evidence_signature', 'fault_description', 'fault_outOfService', 'fault_severity',
      'vehicle_date', 'vehicle_hint', 'vehicle_mileage', 'vehicle_number', 'vehicle_time',
    ]);
    assert.equal(data.vehicle_number, '94 80 0423 001-2');
    assert.equal(data.vehicle_mileage, 123456);
    assert.match(data.vehicle_date, /^\d\d\.\d\d\.\d{4}$/);
    assert.match(data.vehicle_time, /^\d\d:\d\d$/);
    assert.equal(data.fault_severity, 'medium');
    assert.equal(data.fault_description, 'Bremse quietscht');
    assert.equal(data.fault_outOfService, true);
    assert.equal(data.vehicle_hint, 'Bitte jede Störung sofort melden, auch wenn sie behoben wurde.');
    assert.equal(data.evidence_divider, null);
    assert.deepEqual(data.evidence_photos, [
      { name: 'schaden.png', data: `data:image/png;base64,${PNG.toString('base64')}` },
      { name: 'notiz.txt', data: `data:text/plain;base64,${Buffer.from('Bremse quietscht').toString('base64')}` },
    ]);
    assert.match(data.evidence_signature, /^data:image\/png;base64,[A-Za-z0-9+/=]{100,}$/);

    const [stored] = await drafts();
    assert.equal(stored.state, 'synchronized');
    await openTab('completed');
    await until('the synchronised entry', async () => (await groupOf(stored.uid)) === 'Synchronisierte Formulare');
    await app.screenshot('forms-synchronized.png');
  });

  test('a saved draft and values typed without saving are there after a kill', async () => {
    await startAsDana('forms-kill');
    await openForms();
    await openEntry('102_1');
    await typeIn('handover_train', 'RE 4711');
    await act('draft');
    assert.equal(await toast(), 'Entwurf wurde erfolgreich gespeichert');
    const [saved] = await drafts();
    assert.deepEqual([saved.state, saved.formData.handover_train], ['draft', 'RE 4711']);

    await restart('forms-kill-restarted');
    await openForms();
    await openTab('completed');
    await openEntry(saved.uid);
    const value = await until('the saved value', async () => app.driver.executeScript(`return document.querySelector('${field('handover_train')} input')?.value || false;`));
    assert.equal(value, 'RE 4711');

    await openTab('forms');
    await openEntry(IRREGULARITY);
    await typeIn('report_what', 'Schranke offen, nicht gespeichert', 'textarea');
    await until('the typed values kept', async () => (await readKey(`${dana().id}_7_formInProgress`))?.value?.report_what === 'Schranke offen, nicht gespeichert');
    await restart('forms-kill-typed-restarted');
    await openForms();
    const typed = await until('the typed value', async () => app.driver.executeScript(`return document.querySelector('${field('report_what')} textarea')?.value || false;`));
    assert.equal(typed, 'Schranke offen, nicht gespeichert');
    assert.equal(await app.driver.executeScript(`return document.querySelector('client-pages-forms-list-item ion-item.active')?.dataset.uid ?? null;`), IRREGULARITY);
  });

  test('a submit answered 500 stays uncertain: no run sends it, "Send again" asks and sends once', async () => {
    await startAsDana('forms-uncertain');
    await openForms();
    await openEntry(IRREGULARITY);
    await typeIn('report_what', 'Signal zeigt dunkel', 'textarea');
    fake.script('formclientsync/submitForm', { status: 500, statusText: 'Internal Server Error' });
    await act('send');
    assert.equal(await toast(), 'Übermittlung unklar. Keine automatische Wiederholung. Bitte den Eingang prüfen, bevor Sie erneut senden.');
    const [uncertain] = await drafts();
    assert.equal(uncertain.state, 'uploadUncertain');
    assert.equal(await groupOf(uncertain.uid), 'Übermittlung unklar');

    await runSynchronization();
    assert.equal(fake.requests('formclientsync/submitForm').length, 1);

    await openForms();
    await openTab('completed');
    await openEntry(uncertain.uid);
    await act('send');
    await click(app, 'ion-alert.confirmation-alert button.confirm-button');
    assert.equal(await toast(), 'Formular wurde erfolgreich an den Server gesendet');
    assert.equal(fake.requests('formclientsync/submitForm').length, 2);
    assert.equal((await drafts())[0].state, 'synchronized');
  });

  test('a submit that hangs and a kill leave it uncertain after the restart, with one submission at the server', async () => {
    await startAsDana('forms-hung');
    await openForms();
    await openEntry(IRREGULARITY);
    await typeIn('report_what', 'Personen im Gleis', 'textarea');
    fake.script('formclientsync/submitForm', { hang: true });
    await act('send');
    await fake.waitForRequests('formclientsync/submitForm', 1);
    await until('the upload marker', async () => (await drafts())[0]?.state === 'uploading');

    await restart('forms-hung-restarted');
    await openForms();
    await openTab('completed');
    const [uid] = await until('the uncertain entry', async () => {
      const list = await drafts();
      return list[0] && (await groupOf(list[0].uid)) === 'Übermittlung unklar' ? [list[0].uid] : false;
    });
    await runSynchronization();
    assert.equal(fake.requests('formclientsync/submitForm').length, 1);
    assert.ok(uid);
  });

  test('a ready form refused once goes out with the next run', async () => {
    await startAsDana('forms-refused');
    await openForms();
    await openEntry(IRREGULARITY);
    await typeIn('report_what', 'Bahnübergang offen', 'textarea');
    await act('sync');
    assert.equal(await toast(), 'Formular wurde als bereit zur Synchronisation gespeichert');

    fake.script('formclientsync/submitForm', { json: { success: false } });
    await runSynchronization();
    assert.equal((await drafts())[0].state, 'readyToSync');
    await runSynchronization();

    assert.equal(fake.requests('formclientsync/submitForm').length, 2);
    assert.equal((await drafts())[0].state, 'synchronized');
    const { meta, data } = fake.data.formSubmissions.at(-1).json;
    assert.deepEqual([meta.formId, meta.formVersion, data.report_what], ['F-103', '1.1', 'Bahnübergang offen']);
  });
});
