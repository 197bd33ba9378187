// The railway-knowledge area in the real program against the fake's backend: the menu entry
// opens the route-knowledge page after the area's own login, the network select lists the demo
// networks, an export with lapsed sessions logs in again and succeeds, the tabs replace the
// history entry, and the session id is kept in no file.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { installRailwayKnowledge } from '../railway-knowledge-fake/railway-knowledge-fake.mjs';
import { allActions } from '../sync-fake/actions/index.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { waitFor } from './harness.mjs';
import { address, click, waitForAddress } from './login-steps.mjs';
import { knowledgeCalls as knowledgeCallsOf, programFilesHolding, startPersonalised } from './railway-knowledge-steps.mjs';

const DEVICE_ID = 'e2e-knowledge-device-1';
const SECRET = 'e2e-knowledge-secret-7a2d';

describe('the railway-knowledge area', { timeout: 300_000 }, () => {
  let fake;
  let backend;
  let app;
  const dana = () => fake.data.users[0];
  const knowledgeCalls = () => knowledgeCallsOf(fake);

  before(async () => {
    await promisify(execFile)(new URL('../tls/setup-test-ca.sh', import.meta.url).pathname);
    fake = await startSyncFake({ data: demoData(), actions: allActions, port: 443 });
    backend = installRailwayKnowledge(fake);
    app = await startPersonalised(fake, dana(), { name: 'railway-knowledge', deviceId: DEVICE_ID, secret: SECRET });
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  test('the menu entry opens the route-knowledge page once the area has logged in and loaded', async () => {
    assert.deepEqual(knowledgeCalls(), []);
    await waitFor('the menu entry', () =>
      app.driver.executeScript(`
        const label = [...document.querySelectorAll('tamorlink-ui-components-side-menu-items ion-label')].find((l) => l.textContent.trim() === 'Streckenkenntnis');
        if (!label) return false;
        label.closest('ion-item').click();
        return true;`),
      { alive: app.running },
    );
    await waitForAddress(app, '/railway-knowledge/route-knowledge');
    await fake.waitForRequests('routeknowledgelinegroup/getLineGroups');
    await fake.waitForRequests('railwaysystem/getAvailableRailwaySystems');
    await fake.waitForRequests('railwayknowledge/getUserInformation');
    const calls = knowledgeCalls();
    assert.equal(calls[0], 'syncrideknowledge/login');
    assert.deepEqual(calls.slice(1).sort(), ['railwayknowledge/getUserInformation', 'railwaysystem/getAvailableRailwaySystems', 'routeknowledgelinegroup/getLineGroups']);
    const [login] = fake.requests('syncrideknowledge/login');
    assert.deepEqual(login.fields, [['deviceIdCode', DEVICE_ID], ['syncSecret', SECRET]]);
    const session = login.header('sessionid');
    assert.equal(session, undefined);
    const issued = [...backend.sessions.keys()];
    assert.equal(issued.length, 1);
    assert.ok(fake.requests('railwaysystem/getAvailableRailwaySystems').every((request) => request.header('sessionid') === issued[0]));
  });

  test('the network overview lists the demo networks sorted and all chosen', async () => {
    await click(app, 'client-pages-railway-knowledge-railway-switcher ion-select');
    await click(app, 'ion-select-popover ion-item:nth-of-type(2) ion-radio');
    const closed = await waitFor('the network select', () =>
      app.driver.executeScript(`
        const select = document.querySelector('client-pages-railway-knowledge-railway-system-select ion-select');
        const text = select?.shadowRoot?.querySelector('.select-text')?.textContent;
        return text ? text.trim() : false;`),
      { alive: app.running },
    );
    assert.equal(closed, ',bs,HB,NN');
    await app.screenshot('railway-knowledge-networks.png');
  });

  test('an export with lapsed sessions logs in again, exports with the new id and says so', async () => {
    backend.invalidateSessions();
    fake.reset();
    await click(app, 'client-pages-railway-knowledge-export-to-userfilebox-button ion-button');
    const toast = await waitFor('the success toast', () =>
      app.driver.executeScript(`
        const toast = document.querySelector('ion-toast');
        return toast ? toast.header : false;`),
      { alive: app.running },
    );
    assert.equal(toast, 'Kenntnis erfolgreich ins Benutzerpostfach exportiert.');
    const exports = fake.requests('railwayknowledge/exportToUserFileBox');
    // The new session also reloads the area's lists, in any order beside the export.
    const exportAndLogin = knowledgeCalls().filter((name) => name === 'syncrideknowledge/login' || name.endsWith('/exportToUserFileBox'));
    assert.deepEqual(exportAndLogin, ['railwayknowledge/exportToUserFileBox', 'syncrideknowledge/login', 'railwayknowledge/exportToUserFileBox']);
    assert.equal(exports[0].seq < fake.requests('syncrideknowledge/login')[0].seq, true);
    assert.equal(exports.length, 2);
    assert.notEqual(exports[1].header('sessionid'), exports[0].header('sessionid'));
    assert.equal(backend.sessions.get(exports[1].header('sessionid'))?.valid, true);
    assert.deepEqual(exports.map((request) => request.form.user), [String(dana().id), String(dana().id)]);
    assert.deepEqual(backend.exports, [{ kind: 'railwayknowledge', userId: dana().id }]);
  });

  test('a tab replaces the history entry and keeps the frame', async () => {
    const before = await app.driver.executeScript('return history.length;');
    await click(app, 'client-pages-railway-knowledge-main-nav .main-nav-tab[data-route="/railway-knowledge/add-route-knowledge"]');
    await waitForAddress(app, '/railway-knowledge/add-route-knowledge');
    assert.equal(await app.driver.executeScript('return history.length;'), before);
    await waitFor(
      'the add-route page inside the frame',
      () =>
        app.driver.executeScript(
          `return !!document.querySelector('client-pages-railway-knowledge-page client-pages-railway-knowledge-main-nav') &&
             !!document.querySelector('client-pages-railway-knowledge-page client-pages-railway-knowledge-add-route-knowledge');`,
        ),
      { alive: app.running },
    );
    assert.equal(await address(app), '/railway-knowledge/add-route-knowledge');
  });

  test('no issued session id is in a file of the program', async () => {
    const issued = [...backend.sessions.keys()];
    assert.ok(issued.length >= 2);
    await app.stop({ keep: true });
    assert.deepEqual(await programFilesHolding(app, issued), []);
  });
});
