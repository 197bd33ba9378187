// Support mode from the login page, in the real program against the support fake and the log
// intake: the amber frame at once, red once the fake approves (with its alert and log records
// at the intake), still on after a restart without a tap, and ended by the portal with its alert
// and no more records.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { startLogIntake } from '../log-intake/log-intake.mjs';
import { SUPPORT_CLIENT_TOKEN, startSupportFake } from '../support-fake/support-fake.mjs';
import { startHost, waitFor } from './harness.mjs';
import { quit, submit, typeInto, waitForAddress } from './login-steps.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');
const AMBER = 'rgb(251, 192, 45)';
const RED = 'rgb(213, 0, 0)';
// The remote-logging library sends a batch at the latest 30 s after its first record.
const FLUSH_MS = 30_000;

/** The body's support classes and the colour of the border the frame draws for them. */
const frame = (app) =>
  app.driver.executeScript(`
    const style = getComputedStyle(document.body, '::after');
    return {
      classes: ['support-mode-active', 'support-request-pending'].filter((c) => document.body.classList.contains(c)),
      border: style.content === 'none' ? null : style.borderTopColor + ' ' + style.borderTopWidth,
      clicks: style.pointerEvents,
    };`);

/** The open alert's header and message, or null. */
const openAlert = (app) =>
  app.driver.executeScript(`
    const alert = document.querySelector('ion-alert.support-mode-alert');
    return alert ? [alert.querySelector('.alert-title')?.innerText.trim(), alert.querySelector('.alert-message')?.innerText.trim()] : null;`);

/** Presses the alert's button until the alert has gone: a click before it is fully shown is lost. */
async function pressAlertButton(app, css) {
  await waitFor(
    `the alert button ${css} to close the alert`,
    () =>
      app.driver.executeScript(`
        const alert = document.querySelector('ion-alert.support-mode-alert');
        if (!alert) return true;
        alert.querySelector(arguments[0])?.click();
        return false;`, css),
    { alive: app.running },
  );
}

const loginFailures = (intake) => intake.records().filter((record) => String(record.message).includes('ServerLoginComponent: Login failed'));

/** A registration at a server that does not exist: the page logs its failure. */
async function failRegistration(app) {
  await typeInto(app, 'server', 'nobody.tamor-sync.test');
  await typeInto(app, 'registrationPassword', 'x');
  await submit(app);
  await waitFor('the registration error', () => app.driver.executeScript(`return !!document.querySelector('tamorlink-ui-components-alert-box');`), {
    alive: app.running,
  });
}

describe('support mode from the login page', { timeout: 400_000 }, () => {
  let support;
  let intake;
  let app;
  let deviceId;

  before(async () => {
    await promisify(execFile)(setupScript);
    support = await startSupportFake();
    intake = await startLogIntake();
  });
  after(async () => {
    await app?.stop();
    await support?.close();
    await intake?.close();
  });

  test('switched on and confirmed, the frame turns amber at once', async () => {
    app = await startHost({ name: 'support-mode' });
    await waitForAddress(app, '/login/server');
    await waitFor('the enabled switch', () =>
      app.driver.executeScript(`const t = document.querySelector('tq-supp-support-mode-activation-button ion-toggle'); return !!t && !t.disabled;`),
    );
    const created = support.waitFor((event) => event.type === 'created');
    await app.driver.executeScript(`document.querySelector('tq-supp-support-mode-activation-button ion-toggle').click();`);
    await waitFor('the activation alert', async () => (await openAlert(app))?.[0] === 'Activate support mode?', { alive: app.running });
    await pressAlertButton(app, 'button.confirm-button');

    assert.deepEqual(await frame(app), { classes: ['support-request-pending'], border: `${AMBER} 4px`, clicks: 'none' });
    deviceId = (await created).request.deviceId;
    assert.ok(deviceId);
    await waitFor('the withdrawal button', () => app.driver.executeScript(`return !!document.querySelector('.support-mode-withdraw');`));
    assert.equal(intake.records().length, 0);
  });

  test('approved by the fake: red frame, the alert, and the records reach the intake', async () => {
    support.approve(deviceId);
    await waitFor('the approval alert', async () => (await openAlert(app))?.[0] === 'Support request approved', { alive: app.running });
    assert.deepEqual(await frame(app), { classes: ['support-mode-active'], border: `${RED} 4px`, clicks: 'none' });
    await app.screenshot('support-mode-approved.png');
    await pressAlertButton(app, 'button');

    await failRegistration(app);
    const records = await intake.waitForRecords((record) => String(record.message).includes('ServerLoginComponent: Login failed'), FLUSH_MS + 20_000);
    const buffered = records.filter((record) => record.origin === 'ringbuffer');
    assert.ok(buffered.length > 0, 'the records from before the approval come first');
    const unmarked = records.filter((record) => typeof record.debugSessionId !== 'string' || record.deviceId !== deviceId);
    assert.deepEqual(unmarked, [], 'every record carries the session and the device');
    assert.equal(loginFailures(intake).length, 1);
    assert.ok(!intake.batches().some((batch) => batch.text.includes(SUPPORT_CLIENT_TOKEN)), 'the client token is never logged');
    assert.ok(intake.batches().every((batch) => batch.forward.startsWith('/api/v2/logs?')));
  });

  test('after a restart support mode is on again without a tap', async () => {
    await quit(app);
    app = await startHost({ name: 'support-mode-restart', root: app.dirs.root });
    await waitForAddress(app, '/login/server');
    await waitFor('support mode to come back', async () => (await frame(app)).classes.includes('support-mode-active'), { alive: app.running });
    // The switch follows the restored state at the next render, not in the same turn as the frame.
    await waitFor(
      'the switch to show it',
      async () => (await app.driver.executeScript(`return document.querySelector('tq-supp-support-mode-activation-button ion-toggle')?.checked;`)) === true,
      { alive: app.running },
    );
  });

  test('ended by the portal: the alert, no frame, and no more records', async () => {
    support.end(deviceId);
    await waitFor(
      'the ending alert',
      async () => (await openAlert(app))?.[1] === 'The support session was ended by the support portal.',
      { alive: app.running },
    );
    assert.deepEqual((await frame(app)).classes, []);
    assert.equal((await frame(app)).border, null);
    await pressAlertButton(app, 'button');
    assert.equal(support.activeRequest(deviceId), null);

    const before = loginFailures(intake).length;
    await failRegistration(app);
    // Anything still queued leaves within one flush; nothing logged after the end may be among it.
    await new Promise((resolve) => setTimeout(resolve, FLUSH_MS + 5_000));
    assert.equal(loginFailures(intake).length, before);
  });
});
