// The application frame picks the page from the stored user alone: the login without a user,
// the first synchronisation for a user who never synchronised, the pages otherwise. Each case
// seeds the client's key-value store and reloads the page.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { OWN_ORIGIN, startHost, waitFor, xWindowInfo } from './harness.mjs';
import { seedAndReload, seededUser } from './seed.mjs';

const LIMIT = { timeout: 180_000 };

/** The frame once it has left its loading view and shows a page at an address `settledOn` matches. */
async function shownPage(app, { settledOn }) {
  return waitFor(
    `the frame to settle on ${settledOn}`,
    async () => {
      const page = await app.driver.executeScript(
        `const root = document.documentElement;
         return {
           path: location.pathname,
           loading: document.querySelector('client-loading') !== null,
           frame: document.querySelector('client-app ion-split-pane') !== null,
           routed: document.querySelector('client-app ion-router-outlet > .ion-page') !== null,
           sideMenu: document.querySelector('client-app tamorlink-ui-components-side-menu') !== null,
           menuHidden: document.body.classList.contains('menu-hidden'),
           title: document.title,
           lang: root.getAttribute('lang'),
           appLang: root.getAttribute('app-lang'),
         };`,
      );
      return !page.loading && page.frame && page.routed && settledOn.test(page.path) ? page : false;
    },
    { alive: app.running },
  );
}

// German, so that the page's language attributes visibly follow the user.
const user = (syncDevice = {}) => seededUser({ lang: 'de', syncDevice });

describe('the frame picks the page from the stored user', LIMIT, () => {
  let app;
  before(async () => {
    app = await startHost({ name: 'frame' });
  });
  after(() => app?.stop());

  test('without a user: the login, while the window keeps its own title', async () => {
    const page = await shownPage(app, { settledOn: /^\/login(\/|$)/ });
    assert.equal(page.title, 'Login');
    assert.equal(page.sideMenu, false);
    assert.deepEqual([page.lang, page.appLang], ['en', 'en']);
    assert.deepEqual(await app.invoke('plugin:window|title', { label: 'main' }), { ok: true, value: 'Tamor|Link' });
    assert.equal((await xWindowInfo(await app.windowId())).title, 'Tamor|Link');
  });

  test('a user who has synchronised lands on home, in the user language', async () => {
    await seedAndReload(app, user({ lastSyncTime: '2026-03-01T08:00:00Z' }));
    const page = await shownPage(app, { settledOn: /^\/home$/ });
    assert.equal(page.title, 'Home');
    assert.equal(page.sideMenu, true);
    assert.deepEqual([page.lang, page.appLang], ['de', 'de']);
    assert.equal((await xWindowInfo(await app.windowId())).title, 'Tamor|Link');
  });

  test('a reload keeps that user on the page they were on', async () => {
    await app.driver.get(`${OWN_ORIGIN}/documents/dailyla`);
    const page = await shownPage(app, { settledOn: /^\/documents\// });
    assert.equal(page.path, '/documents/dailyla');
    assert.equal(page.title, 'Documents');
  });

  test('a user without a last synchronisation time gets the first synchronisation, without the menu', async () => {
    await seedAndReload(app, user(), { path: '/documents/dailyla' });
    const page = await shownPage(app, { settledOn: /^\/initial-sync$/ });
    assert.equal(page.title, 'Initial Sync');
    assert.equal(page.menuHidden, true);
  });

  test('once the user is gone again: the login', async () => {
    await seedAndReload(app, null, { path: '/home' });
    const page = await shownPage(app, { settledOn: /^\/login(\/|$)/ });
    assert.equal(page.sideMenu, false);
    assert.equal(page.menuHidden, false);
  });
});
