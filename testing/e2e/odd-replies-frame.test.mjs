// Replies of the sync server that do not have the shape the client reads, met by the real
// program: a ticker list that is a text and a session id that is a number must leave the frame
// working and must not reach later requests as a header; a stored ticker list that cannot be
// read is dropped at start.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { inPage, startHost, waitFor } from './harness.mjs';
import { address, quit, register, submit, typeInto, waitForAddress } from './login-steps.mjs';
import { KV } from './seed.mjs';

const setupScript = join(dirname(fileURLToPath(import.meta.url)), '..', 'tls', 'setup-test-ca.sh');

const SESSION = 'ionicsync/login';
const TICKER = 'syncng/getTickerMessages';

const menuEntries = (app) =>
  app.driver.executeScript(
    `return [...document.querySelectorAll('tamorlink-ui-components-side-menu-items .scroll-area ion-label')].map((l) => l.textContent.trim());`,
  );

describe('odd sync-server replies in the frame', { timeout: 300_000 }, () => {
  let fake;
  let app;

  before(async () => {
    await promisify(execFile)(setupScript);
    fake = await startSyncFake({ data: demoData(), actions: allActions, port: 443 });
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  test('a text as ticker list and a number as session id leave the frame working and send no bad header', async () => {
    const dana = fake.data.users[0];
    app = await startHost({ name: 'odd-replies-frame' });
    await register(app, fake);
    const root = app.dirs.root;
    await quit(app);

    // From the next start on, the session login answers a number and the ticker a text.
    fake.reset();
    fake.script(SESSION, { json: { success: true, result: 4711 } }, { times: Infinity });
    fake.script(TICKER, { json: { success: true, result: 'ok' } }, { times: Infinity });
    app = await startHost({ name: 'odd-replies-frame-again', root });
    await waitForAddress(app, '/login/user');
    const [session] = await fake.waitForRequests(SESSION);
    // What an earlier client could have kept for her: a list holding null.
    await inPage(app.driver, `${KV} await run('readwrite', (store) => store.put([null, { message: 'x' }], args[0])); db.close(); return true;`, `${dana.id}_7_tickerMessages`);
    await typeInto(app, 'email', dana.email);
    await typeInto(app, 'password', dana.password);
    await submit(app);

    await waitFor('the home page', async () => (await address(app)).startsWith('/home'), { alive: app.running });
    await fake.waitForRequests(TICKER);
    const later = fake.requests().filter((request) => request.seq > session.seq);
    const names = later.map((request) => request.name);
    assert.ok(['syncpersonalization/login', 'clientsync/preSync', 'clientsync/finished'].every((name) => names.includes(name)), names.join(', '));
    assert.deepEqual(later.filter((request) => request.header('sessionid') !== undefined).map((request) => request.name), []);

    // The frame still renders and reacts: the menu leads on to another page, no ticker is shown.
    await waitFor('the demo pages in the menu', async () => (await menuEntries(app)).includes('Tägliche La'), { alive: app.running });
    await app.driver.executeScript(
      `[...document.querySelectorAll('tamorlink-ui-components-side-menu-items .scroll-area ion-label')].find((l) => l.textContent.trim() === 'Tägliche La').click();`,
    );
    await waitFor('another page', async () => !(await address(app)).startsWith('/home'), { alive: app.running });
    assert.equal(await app.driver.executeScript(`return document.querySelector('tamorlink-ui-components-ticker') === null;`), true);
  });
});
