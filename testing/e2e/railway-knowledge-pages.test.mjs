// The knowledge pages in the real program against the fake's backend: segments of an open line
// updated in the order they were picked and deleted after two alerts, route videos handed to
// the browser, the knowledge map over the railway tiles, and the station and loco-type tables.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { PNG } from 'pngjs';

import { installRailwayKnowledge } from '../railway-knowledge-fake/railway-knowledge-fake.mjs';
import { shownDate } from '../railway-knowledge-fake/knowledge-actions.mjs';
import { allActions } from '../sync-fake/actions/index.mjs';
import { demoData } from '../sync-fake/demo-data.mjs';
import { startSyncFake } from '../sync-fake/sync-fake.mjs';
import { RAILWAY_TILE_KEY, startTileService } from '../tile-service/tile-service.mjs';
import { registerUrlRecorder, waitFor } from './harness.mjs';
import { address, waitForAddress } from './login-steps.mjs';
import { answerAlert, clickWhen, programFilesHolding, startPersonalised, waitForToast } from './railway-knowledge-steps.mjs';

const LIMIT = { timeout: 400_000 };
const localDay = (date = new Date()) =>
  `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;

/** The rows of the open segment table: id, classes and cells. */
const segmentRows = (app) =>
  app.driver.executeScript(`
    return [...document.querySelectorAll('client-pages-railway-knowledge-route-knowledge-user-segment-information-table tr.segment-row')].map((row) => ({
      id: Number(row.dataset.segmentId),
      classes: row.className,
      cells: [...row.querySelectorAll('td')].slice(0, 4).map((td) => td.textContent.trim()),
      checked: row.querySelector('ion-checkbox')?.checked ?? null,
      video: !!row.querySelector('.video-button'),
    }));`);

const clickCss = (app, css, what = css) => clickWhen(app, what, `return document.querySelector(arguments[0]);`, css);

/** Opens group 101 and its line 601 on the route-knowledge page. */
async function openLine(app) {
  await clickCss(app, 'tr.group-row[data-group-id="101"]', 'the group row');
  await clickCss(app, 'tr.line-row[data-line-id="601"]', 'the line row');
  return waitFor('the segments', async () => ((await segmentRows(app)).length === 7 ? segmentRows(app) : false), { alive: app.running });
}

/** OK in the open date popover, the picker left at its day. */
const confirmDate = (app) =>
  clickWhen(
    app,
    'the date popover',
    `const popover = [...document.querySelectorAll('ion-popover.knowledge-date-popover')].find((p) => !p.classList.contains('overlay-hidden'));
     return popover?.querySelector('.date-ok') ?? null;`,
  );

describe('the knowledge pages', LIMIT, () => {
  let fake;
  let backend;
  let tiles;
  let app;
  let openedUrls;
  const user = (id) => fake.data.users.find((u) => u.id === id);

  before(async () => {
    await promisify(execFile)(new URL('../tls/setup-test-ca.sh', import.meta.url).pathname);
    fake = await startSyncFake({ data: demoData(), actions: allActions, port: 443 });
    backend = installRailwayKnowledge(fake);
    tiles = await startTileService();
    app = await startPersonalised(fake, user(1001), { name: 'railway-knowledge-pages', path: '/railway-knowledge/route-knowledge' });
    openedUrls = await registerUrlRecorder(app.dirs);
  });
  after(async () => {
    await app?.stop();
    await tiles?.close();
    await fake?.close();
  });

  test('three segments picked in an order are updated in that order with today, and the rows show it', async () => {
    const rows = await openLine(app);
    const picked = [rows[2].id, rows[0].id, rows[4].id];
    for (const id of picked) await clickCss(app, `tr.segment-row[data-segment-id="${id}"] td.update-cell`);
    await waitFor('three ticks', async () => ((await segmentRows(app)).filter((r) => r.checked).length === 3 ? true : false), { alive: app.running });

    await clickCss(app, 'client-pages-railway-knowledge-route-knowledge-selected-row-actions .update-button');
    await confirmDate(app);
    await answerAlert(app, 'Kenntnisse aktualisieren');
    await waitForToast(app, 'Successfully updated the selected knowledges.');

    const [update] = fake.requests('syncrideknowledge/updateRouteKnowledge');
    assert.deepEqual(update.fields, [['segmentIds', picked.join(',')], ['lastDrivenDate', localDay()], ['user', '1001']]);
    const after = await waitFor('the reloaded rows', async () => {
      const now = await segmentRows(app);
      return now.filter((r) => picked.includes(r.id)).every((r) => r.cells[2] === shownDate(new Date()) && r.classes.includes('valid-knowledge')) ? now : false;
    }, { alive: app.running });
    assert.equal(after.filter((r) => r.checked).length, 0);
    await app.screenshot('railway-knowledge-segments.png');
  });

  test('a delete asks twice, then the segment has no knowledge', async () => {
    const [row] = (await segmentRows(app)).filter((r) => !r.classes.includes('none-knowledge'));
    await clickCss(app, `tr.segment-row[data-segment-id="${row.id}"] td.update-cell`);
    await clickCss(app, 'client-pages-railway-knowledge-route-knowledge-selected-row-actions .delete-button');
    await answerAlert(app, 'Kenntnisse löschen');
    await answerAlert(app, 'Ausgewählte Kenntnisse werden gelöscht');
    await waitForToast(app, 'Successfully deleted the selected knowledges.');
    assert.deepEqual(fake.requests('syncrideknowledge/deleteRouteKnowledge').map((r) => r.fields), [[['segmentIds', String(row.id)], ['user', '1001']]]);
    await waitFor('the row without knowledge', async () => ((await segmentRows(app)).find((r) => r.id === row.id)?.classes.includes('none-knowledge') ? true : false), { alive: app.running });
  });

  test('one video opens in the browser at once; of two, the one picked', async () => {
    const session = fake.requests('routeknowledge/getUserSegmentKnowledgeForRouteKnowledgeLine').at(-1).header('sessionid');
    const rows = await segmentRows(app);
    const single = rows.find((r) => r.video && r.cells[0] === 'Neumünster');
    await clickCss(app, `tr.segment-row[data-segment-id="${single.id}"] .video-button`);
    const redirect = `https://${fake.serverHost}/capsules/syncmanager/external-video-redirect`;
    await waitFor('the first opened video', async () => ((await openedUrls()).length === 1 ? true : false));
    assert.deepEqual(await openedUrls(), [`${redirect}?videoId=v-neumuenster-wrist&secret=${session}`]);
    assert.deepEqual(fake.requests('externalvideo/getVideoMetaData'), []);

    await clickCss(app, `tr.segment-row[data-segment-id="${rows[0].id}"] .video-button`);
    await fake.waitForRequests('externalvideo/getVideoMetaData');
    const entries = await waitFor('the video picker', async () => {
      const names = await app.driver.executeScript(
        `return [...document.querySelectorAll('#external-video-modal .video-entry ion-label')].map((l) => l.textContent.trim());`,
      );
      return names.length === 2 ? names : false;
    }, { alive: app.running });
    assert.deepEqual(entries, ['Einfahrt Kiel', 'Einfahrt Kiel bei Nacht']);
    // The picker takes its choice only once it has been presented: play until it closes.
    await waitFor('the picker closed by its play button', async () => {
      const open = await app.driver.executeScript(
        `const play = document.querySelector('#external-video-modal .video-entry:nth-of-type(2) .video-play');
         play?.click();
         return !!play;`,
      );
      if (!open) return true;
      await new Promise((resolve) => setTimeout(resolve, 300));
      return false;
    }, { alive: app.running });
    await waitFor('the second opened video', async () => ((await openedUrls()).length === 2 ? true : false));
    assert.equal((await openedUrls())[1], `${redirect}?videoId=v-kiel-bordesholm-night&secret=${session}`);
  });

  test('the map shows the knowledge as coloured lines over the railway tiles, and goes back without a history entry', async () => {
    const before = await app.driver.executeScript('return history.length;');
    await clickCss(app, 'client-pages-railway-knowledge-show-on-map-button ion-button');
    await waitForAddress(app, '/railway-knowledge/user-knowledge-map');
    const title = await waitFor('the map title', () => app.driver.executeScript(`return document.querySelector('.map-title')?.textContent.trim() || false;`), { alive: app.running });
    assert.equal(title, 'Aktuelle Streckenkenntnis von Dana Demo');
    await waitFor('railway tiles', () => tiles.requests().some((r) => r.path.startsWith('/transport/') && r.status === 200), { alive: app.running });
    for (const r of tiles.requests().filter((r) => r.path.startsWith('/transport'))) {
      assert.equal(r.query, `?apikey=${RAILWAY_TILE_KEY}`);
      assert.equal(r.status, 200);
    }
    const colours = await waitFor('coloured lines', async () => {
      const png = PNG.sync.read(await app.screenshot());
      const seen = { greenyellow: 0, orange: 0, red: 0 };
      for (let i = 0; i < png.data.length; i += 4) {
        const [r, g, b] = png.data.subarray(i, i + 3);
        if (r === 173 && g === 255 && b === 47) seen.greenyellow++;
        if (r === 255 && g === 165 && b === 0) seen.orange++;
        if (r === 255 && g === 0 && b === 0) seen.red++;
      }
      return Object.values(seen).every((count) => count > 20) ? seen : false;
    }, { alive: app.running });
    assert.ok(colours.greenyellow > 20);
    await app.screenshot('railway-knowledge-map.png');

    await clickCss(app, '.map-back');
    await waitForAddress(app, '/railway-knowledge/route-knowledge');
    assert.equal(await app.driver.executeScript('return history.length;'), before);
  });

  /** The rows of the station or loco-type table: id, tickable, classes, cells. */
  const tableRows = (kind) =>
    app.driver.executeScript(
      `return [...document.querySelectorAll('table[data-kind="' + arguments[0] + '"] tr.knowledge-row')].map((row) => ({
        id: Number(row.dataset.id),
        tickable: !!row.querySelector('ion-checkbox'),
        classes: row.className,
        cells: [...row.querySelectorAll('td')].map((td) => td.textContent.trim()),
      }));`,
      kind,
    );

  test('station knowledge: updatable rows first, tick, update and delete, in German', async () => {
    await clickCss(app, '.main-nav-tab[data-route="/railway-knowledge/station-knowledge"]');
    const rows = await waitFor('the station rows', async () => ((await tableRows('station')).length === 4 ? tableRows('station') : false), { alive: app.running });
    assert.deepEqual(rows.map((r) => [r.id, r.tickable]), [[1, true], [3, true], [18, false], [17, false]]);

    await clickCss(app, 'table[data-kind="station"] tr[data-id="1"] td.update-cell');
    await clickCss(app, 'client-pages-railway-knowledge-knowledge-row-actions .update-button');
    await confirmDate(app);
    await answerAlert(app, 'Ortskenntnis aktualisieren');
    await waitForToast(app, 'Ortskenntnis wurde erfolgreich aktualisiert');
    assert.deepEqual(fake.requests('stationknowledge/addStationKnowledge').map((r) => r.fields), [
      [['data', '{"stationIds":[1]}'], ['lastDrivenAt', localDay()], ['userId', '1001']],
    ]);

    await clickCss(app, 'table[data-kind="station"] tr[data-id="3"] td.update-cell');
    await clickCss(app, 'client-pages-railway-knowledge-knowledge-row-actions .delete-button');
    await answerAlert(app, 'Ortskenntnis löschen');
    await waitForToast(app, 'Ortskenntnis erfolgreich entfernt');
    await waitFor('the row gone', async () => ((await tableRows('station')).some((r) => r.id === 3) ? false : true), { alive: app.running });
    await app.screenshot('railway-knowledge-stations.png');
  });

  test('loco-type knowledge: every loco type, inactive ones greyed without a tick, no delete with the right "write"', async () => {
    await clickCss(app, '.main-nav-tab[data-route="/railway-knowledge/loco-type-knowledge"]');
    const rows = await waitFor('the loco rows', async () => ((await tableRows('loco-type')).length === 5 ? tableRows('loco-type') : false), { alive: app.running });
    assert.deepEqual(rows.map((r) => [r.cells[0], r.tickable, r.classes.includes('locoTypeNotActive')]), [
      ['BR 101', true, false],
      ['BR 112', true, false],
      ['BR 146', true, false],
      ['BR 218', false, true],
      ['BR 232', false, true],
    ]);
    await clickCss(app, 'table[data-kind="loco-type"] tr[data-id="2"] td.update-cell');
    await waitFor('the update button', () => app.driver.executeScript(`return !!document.querySelector('client-pages-railway-knowledge-knowledge-row-actions .update-button');`), { alive: app.running });
    assert.equal(await app.driver.executeScript(`return !!document.querySelector('client-pages-railway-knowledge-knowledge-row-actions .delete-button');`), false);
    await clickCss(app, 'client-pages-railway-knowledge-knowledge-row-actions .update-button');
    await confirmDate(app);
    await answerAlert(app, 'Aktualisierung der Baureihenkenntnis');
    await waitForToast(app, 'Kenntnis erfolgreich aktualisiert');
    assert.deepEqual(fake.requests('locotypeknowledge/addUserLocoTypeKnowledge').map((r) => r.fields), [[['locoType', '2'], ['validity', localDay()], ['userId', '1001']]]);
    await waitFor('the dated row', async () => ((await tableRows('loco-type')).find((r) => r.id === 2)?.cells[2] === shownDate(new Date()) ? true : false), { alive: app.running });
  });

  test('no issued session id is in a file of the program', async () => {
    const issued = [...backend.sessions.keys()];
    assert.ok(issued.length >= 1);
    await app.stop({ keep: true });
    assert.deepEqual(await programFilesHolding(app, issued), []);
  });
});

describe('the knowledge pages of a user with less right to delete', LIMIT, () => {
  let fake;
  let app;
  before(async () => {
    fake = await startSyncFake({ data: demoData(), actions: allActions, port: 443 });
    installRailwayKnowledge(fake);
    app = await startPersonalised(fake, fake.data.users[1], { name: 'railway-knowledge-emil', path: '/railway-knowledge/route-knowledge' });
  });
  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  test('Emil may update segments but not delete them, and delete loco-type knowledge', async () => {
    await openLine(app);
    await clickCss(app, 'tr.segment-row td.update-cell');
    await waitFor('the update button', () => app.driver.executeScript(`return !!document.querySelector('client-pages-railway-knowledge-route-knowledge-selected-row-actions .update-button');`), { alive: app.running });
    assert.equal(await app.driver.executeScript(`return !!document.querySelector('client-pages-railway-knowledge-route-knowledge-selected-row-actions .delete-button');`), false);

    await clickCss(app, '.main-nav-tab[data-route="/railway-knowledge/loco-type-knowledge"]');
    await clickCss(app, 'table[data-kind="loco-type"] tr[data-id="2"] td.update-cell');
    await clickCss(app, 'client-pages-railway-knowledge-knowledge-row-actions .delete-button');
    await answerAlert(app, 'Delete locomotive class knowledge');
    await waitForToast(app, 'Locomotive class knowledge deleted successfully');
    assert.deepEqual(fake.requests('locotypeknowledge/deleteUserLocoTypeKnowledge').map((r) => r.fields), [[['data', '{"locoTypeIds":[2]}'], ['userId', '1002']]]);
    assert.equal(await address(app), '/railway-knowledge/loco-type-knowledge');
  });
});
