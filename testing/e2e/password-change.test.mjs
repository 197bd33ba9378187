// The password change the server demands, in the real program against the sync-server fake: after
// the login the first synchronisation brings the demand, the dialog stands in front of everything,
// Escape leaves it open, a broken rule shows a red line, a valid change closes it, and only the new
// password opens the account from then on.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import bcrypt from 'bcryptjs';
import { By, Key } from 'selenium-webdriver';

import { allActions } from '../sync-fake/actions/index.mjs';
import { challengeHash } from '../sync-fake/actions/login.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { startHost, waitFor } from './harness.mjs';
import { submit, typeInto, typeIntoField, waitForAddress } from './login-steps.mjs';
import { post } from './form-post.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
const NEW_PASSWORD = 'Neue-Schicht-2027';

const dialogInput = (name) => By.css(`ion-modal.change-password-modal [data-field="${name}"] ion-input input`);

const typeInDialog = (app, name, text) => typeIntoField(app, dialogInput(name), text, `the dialog field ${name}`);

const dialogOpen = (app) => app.driver.executeScript(`return !!document.querySelector('ion-modal.change-password-modal');`);

const ruleLines = (app) =>
  app.driver.executeScript(
    `return [...document.querySelectorAll('ion-modal.change-password-modal tamorlink-ui-components-change-password-new-password-errors .error')]
       .map((line) => [line.className, line.innerText.trim(), getComputedStyle(line).color]);`,
  );

async function submitDialog(app) {
  await app.driver.executeScript(`document.querySelector('ion-modal.change-password-modal ion-button.change-password-submit').click();`);
}

describe('the demanded password change', { timeout: 300_000 }, () => {
  let fake;
  let app;
  const emil = () => fake.data.users[1];

  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ data: demoData(), actions: allActions, port: 443 });
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  test('the first synchronisation after the login brings the demand and the dialog opens', async () => {
    assert.equal(emil().passwordChangeRequired, true);
    app = await startHost({ name: 'password-change' });
    await waitForAddress(app, '/login/server');
    await typeInto(app, 'server', fake.hostName);
    await typeInto(app, 'registrationPassword', fake.data.registrationPassword);
    await submit(app);
    await waitForAddress(app, '/login/user');
    await typeInto(app, 'email', emil().email);
    await typeInto(app, 'password', emil().password);
    await submit(app);

    await waitFor('the password change dialog', () => dialogOpen(app), { alive: app.running });
    await app.screenshot('password-change-dialog.png');
  });

  test('Escape does not close the dialog', async () => {
    await (await app.driver.findElement(dialogInput('oldPassword'))).sendKeys(Key.ESCAPE);
    await app.driver.executeScript(`document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));`);
    // What Escape would do happens within the same turn of the page's event loop.
    await app.driver.executeScript('return new Promise((resolve) => setTimeout(resolve, 0));');
    assert.equal(await dialogOpen(app), true);
  });

  test('a new password that breaks the server\'s rule shows the rule in red and keeps what was typed', async () => {
    await typeInDialog(app, 'oldPassword', emil().password);
    await typeInDialog(app, 'newPassword', 'kurz');
    await typeInDialog(app, 'confirmPassword', 'kurz');
    await submitDialog(app);

    const lines = await waitFor('the rule results', async () => ((await ruleLines(app)).length ? ruleLines(app) : false), { alive: app.running });
    assert.deepEqual(lines.map(([className, text]) => [className, text]), [['error type-error', 'The password must have at least 8 characters.']]);
    assert.equal(lines[0][2], 'rgb(207, 60, 79)');
    assert.equal(await dialogOpen(app), true);
    assert.equal(emil().password, 'demo2');
  });

  test('a valid change closes the dialog, the server drops the demand and only the new password logs in', async () => {
    await typeInDialog(app, 'newPassword', NEW_PASSWORD);
    await typeInDialog(app, 'confirmPassword', NEW_PASSWORD);
    await submitDialog(app);

    await waitFor('the dialog to close', async () => !(await dialogOpen(app)), { alive: app.running });
    assert.deepEqual([emil().password, emil().passwordChangeRequired], [NEW_PASSWORD, false]);
    const changes = fake.requests('syncusersettings/changePassword');
    // The old password travels only as its one-time proof.
    assert.ok(changes.every((change) => /^[0-9a-f]{32}$/.test(change.form.oldPassword)));
    // The client refreshes its configuration after the dialog: the demand is gone.
    await fake.waitForRequests('tamorlinkclient/getConfig', 3);

    const device = fake.data.devices[0];
    const login = async (password) => {
      const given = (await post(fake.url('/backend/user/getLoginData'), { email: emil().email, generateNewChallenge: 'true' })).result;
      const hashed = (await bcrypt.hash(password, given.bcryptSalt.replace('$2y$', '$2a$'))).replace('$2a$', '$2y$');
      const form = { loginName: emil().email, registrationPassword: device.syncSecret, deviceIdCode: device.deviceIdCode, passwordHash: challengeHash(hashed, given.challenge) };
      return (await post(fake.actionUrl('syncpersonalization/login'), form)).success;
    };
    assert.deepEqual([await login('demo2'), await login(NEW_PASSWORD)], [false, true]);
  });
});
