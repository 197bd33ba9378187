// The home page of a synchronised user in the real program, and the knowledge page against the
// sync-server fake: greeting, logo, news that cannot run script, the two document lists, and
// switching a subscription at the fake.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { allActions } from '../sync-fake/actions/index.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { inPage, startHost, waitFor } from './harness.mjs';
import { click, waitForAddress } from './login-steps.mjs';
import { seedAndReload, seededUser } from './seed.mjs';

const LIMIT = { timeout: 240_000 };
const sha = (text) => createHash('sha256').update(text).digest('hex');

const NEWS = '<html><head><script>window.headRan = true</script></head><body><h2 id="news-title">Baustelle Nordring</h2>' +
  '<p style="color: rgb(200, 0, 0)">Ab Montag gesperrt.</p><script>window.newsRan = true</script>' +
  '<img id="news-image" src="data:," onerror="window.newsRan = true"></body></html>';
const LOGO = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 48 48"><rect width="48" height="48" fill="#0b5394"/></svg>';
const news = { uuid: 'news', parentUuid: 'customer-data', name: 'news_Depot Nord.html', fileType: 'html', checksum: sha(NEWS), size: NEWS.length };
const logo = { uuid: 'logo', parentUuid: 'customer-data', name: 'logo.svg', fileType: 'svg', checksum: sha(LOGO), size: LOGO.length };
const doc = (uuid, name) => ({ uuid, parentUuid: 'important', name, fileType: 'pdf', checksum: `sum-${uuid}`, size: 10 });
const important = [doc('rules', 'Sicherheitsregeln.pdf'), doc('changes', 'Änderungen.pdf')];
const request = (requestId, file, extra = {}) => ({
  requestId,
  uuid: file.uuid,
  name: file.name,
  path: '/',
  checksum: file.checksum,
  confirmationQuestion: 'Gelesen?',
  buttonText: 'Ja',
  signatureRequired: false,
  ...extra,
});

const identity = {
  pages: [],
  options: { newsFilename: 'news_{usergroup}.html', logoFilename: 'logo.svg', importantDocumentsPath: 'important-docs' },
};
const perUser = {
  'remote-identity': identity,
  almanacIdentifiers: JSON.stringify(['customer-data', 'important']),
  'almanac_customer-data': { identifier: 'customer-data', version: '1', path: 'data/customer-data/', files: [news, logo] },
  almanac_important: { identifier: 'important', version: '1', path: 'data/important-docs/', files: important },
  files: [news, logo, ...important],
  confirmationRequests: [request(1, important[1]), request(2, important[0], { confirmationTimestamp: '2026-03-01T09:00:00+01:00' })],
};

const homeState = (app) =>
  app.driver.executeScript(`
    const page = document.querySelector('client-pages-home-page');
    const rows = (card) => [...(page?.querySelectorAll(card + ' .home-file-row') ?? [])]
      .map((row) => [row.querySelector('.home-file-name')?.textContent.trim(), !!row.querySelector('.home-file-unconfirmed')]);
    return {
      path: location.pathname,
      greeting: page?.querySelector('.welcome-greeting')?.textContent.trim() ?? null,
      date: page?.querySelector('.welcome-date')?.textContent.trim() ?? null,
      logo: page?.querySelector('.welcome-logo img')?.getAttribute('src') ?? null,
      newsTitle: page?.querySelector('#news-title')?.textContent ?? null,
      newsStyle: page?.querySelector('.news-html p')?.getAttribute('style') ?? null,
      newsImage: page?.querySelector('#news-image')?.outerHTML ?? null,
      scripts: page?.querySelectorAll('.news-html script').length ?? null,
      ran: [window.newsRan ?? false, window.headRan ?? false],
      important: rows('.home-important'),
      unconfirmed: rows('.home-unconfirmed'),
    };`);

describe('the home page of a synchronised user', LIMIT, () => {
  let app;
  before(async () => {
    app = await startHost({ name: 'home-page', files: { [`data/${news.checksum}`]: NEWS, [`data/${logo.checksum}`]: LOGO } });
    await seedAndReload(app, seededUser({ syncDevice: { lastSyncTime: '2026-03-01T08:00:00Z' } }), { path: '/home', perUser });
  });
  after(() => app?.stop());

  test('greets, shows logo, sanitised news and both document lists', async () => {
    const state = await waitFor('the home page with news and logo', async () => {
      const s = await homeState(app);
      return s.newsTitle && s.logo && s.important.length === 2 ? s : false;
    }, { alive: app.running });
    assert.match(state.greeting, /^(Good Morning|Good Afternoon|Good Evening|Hello)!$/);
    assert.match(state.date, /\d{4}/);
    assert.match(state.logo, /^data:image\/svg\+xml;charset=utf-8,%3Csvg/);
    assert.equal(state.newsTitle, 'Baustelle Nordring');
    assert.equal(state.newsStyle, 'color: rgb(200, 0, 0)');
    assert.equal(state.newsImage, '<img id="news-image" src="data:,">');
    assert.equal(state.scripts, 0);
    assert.deepEqual(state.important, [['Änderungen', true], ['Sicherheitsregeln', false]]);
    assert.deepEqual(state.unconfirmed, [['Änderungen', true]]);
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.deepEqual((await homeState(app)).ran, [false, false]);
    await app.screenshot('home-page-1400x900.png');
  });

  test('choosing a row opens it in place of the home entry', async () => {
    const before = await app.driver.executeScript('return history.length;');
    await click(app, '.home-unconfirmed .home-file-row');
    await waitForAddress(app, '/documents/confirmations-page/changes');
    assert.equal(await app.driver.executeScript('return history.length;'), before);
  });
});

describe('the knowledge page against the fake', LIMIT, () => {
  let app;
  let fake;
  before(async () => {
    await promisify(execFile)(new URL('../tls/setup-test-ca.sh', import.meta.url).pathname);
    fake = await startSyncFake({
      port: 443,
      actions: allActions,
      data: {
        users: [{ id: 4711, syncSecret: 'secret-1' }],
        knowledgeGroups: [{ id: 1, name: 'Strecken Nord' }, { id: 2, name: 'Strecken Süd' }],
        knowledges: [
          { id: 11, name: 'Nordring', syncKnowledgeGroupId: 1, path: 'k/nord/ring', users: [4711] },
          { id: 12, name: 'Hafenbahn', syncKnowledgeGroupId: 1, path: 'k/nord/hafen', users: [] },
        ],
      },
    });
    app = await startHost({ name: 'subscribe-knowledge' });
    await seedAndReload(app, seededUser({ syncDevice: { serverUrl: 'sync.tamor-sync.test', lastSyncTime: '2026-03-01T08:00:00Z' } }), {
      path: '/settings/subscribe-knowledge',
      perUser: { 'remote-identity': { pages: [{ id: 'kn', type: 'knowledge', title: { en: 'Knowledge', de: 'Kenntnisse' } }], options: {} } },
    });
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  const lists = (app) =>
    inPage(app.driver, `
      const text = (el) => el.textContent.replace(/\\s+/g, ' ').trim();
      return {
        groups: [...document.querySelectorAll('.knowledge-group')].map(text),
        knowledges: [...document.querySelectorAll('.knowledge')].map((row) => [text(row), row.dataset.subscribed]),
      };`);

  test('lists the groups, switches a collection at the server, and goes back to the settings', async () => {
    await waitFor('the groups', async () => ((await lists(app)).groups.length === 2 ? true : false), { alive: app.running });
    assert.deepEqual((await lists(app)).groups, ['Strecken Nord 1 of 2 subscribed', 'Strecken Süd 0 of 0 subscribed']);
    await click(app, '.knowledge-group');
    await waitFor('the collections', async () => ((await lists(app)).knowledges.length === 2 ? true : false), { alive: app.running });

    await click(app, '.knowledge:nth-of-type(2)');
    await fake.waitForRequests('syncuserknowledge/subscribeUser', 1);
    const state = await waitFor('the switch on', async () => {
      const s = await lists(app);
      return s.knowledges[1]?.[1] === 'true' ? s : false;
    }, { alive: app.running });
    assert.deepEqual(state.knowledges, [['Nordring', 'true'], ['Hafenbahn', 'true']]);
    assert.equal(fake.requests('syncuserknowledge/subscribeUser')[0].form.syncKnowledgeId, '12');
    assert.deepEqual(fake.data.knowledges[1].users, [4711]);

    await click(app, '.col-list-back-button');
    await waitForAddress(app, '/settings');
  });
});
