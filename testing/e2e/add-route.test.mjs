// Route knowledge added by hand in the real program against the fake's backend: a start station
// searched for, a station picked on the list and a junction on the map (a double click adds it
// once), a date chosen and the route saved as segments the user then knows; and leaving an
// unsaved route asks first.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { waitFor } from './harness.mjs';
import { address, waitForAddress } from './login-steps.mjs';
import { answerAlert, clickWhen, startKnowledgeJourney, waitForToast } from './railway-knowledge-steps.mjs';

const LIMIT = { timeout: 400_000 };
const PAGE = '/railway-knowledge/add-route-knowledge';
const clickCss = (app, css, what = css) => clickWhen(app, what, `return document.querySelector(arguments[0]);`, css);
const selectedNames = (app) =>
  app.driver.executeScript(`return [...document.querySelectorAll('.selected-station-list .station-name')].map((e) => e.textContent.trim());`);

/** Types into the start-station search and picks the entry that reads `text`. */
async function pickStart(app, word, text, whileOpen = async () => {}) {
  await clickCss(app, 'ion-button.set-start-station');
  await whileOpen();
  // The field takes keys once the popover has finished opening.
  await waitFor(
    'the search field',
    async () => {
      const input = await app.driver.executeScript(`return document.querySelector('ion-popover.start-station-popover ion-searchbar input');`);
      if (!input) return false;
      // The search word lives as long as the page: a second start finds it typed.
      if ((await input.getAttribute('value')) !== word) await input.sendKeys(word);
      return true;
    },
    { alive: app.running },
  );
  await clickWhen(app, `the start "${text}"`, `return [...document.querySelectorAll('.start-station-entry')].find((e) => e.textContent.trim() === arguments[0]) ?? null;`, text);
  await waitFor('the start station shown', async () => (await selectedNames(app)).length === 1, { alive: app.running });
}

describe('adding route knowledge', LIMIT, () => {
  let journey;
  let fake;
  let backend;
  let app;

  before(async () => {
    journey = await startKnowledgeJourney({
      name: 'add-route',
      path: PAGE,
      // Unknown before, so the save is what makes them known.
      prepare: ({ data }) => {
        for (const key of ['1-2', '2-3']) delete data.segmentKnowledge[1001][data.segments.get(key).segmentId];
      },
    });
    ({ fake, backend, app } = journey);
  });
  after(() => journey?.stop());

  test('a route from Kiel over the list and the map is saved with its date and becomes knowledge', async () => {
    // The map takes 55 % of the width, the two lists the rest side by side.
    const columns = await waitFor(
      'the page laid out',
      () =>
        app.driver.executeScript(`
          const width = (css) => document.querySelector(css)?.getBoundingClientRect().width ?? 0;
          const page = width('client-pages-railway-knowledge-add-route-knowledge');
          return page > 0 && width('.add-route-map') > 0 ? [width('.add-route-map') / page, width('.next-station-list') / page, width('.selected-station-list') / page] : false;`),
      { alive: app.running },
    );
    assert.deepEqual(columns.map((share) => Math.round(share * 100)), [55, 23, 23]);
    await pickStart(app, 'kiel', 'Kiel Hbf (AK) (Nordnetz)', async () => {
      const popoverWidth = () =>
        app.driver.executeScript(`return document.querySelector('ion-popover.start-station-popover')?.shadowRoot?.querySelector('.popover-content')?.getBoundingClientRect().width;`);
      await waitFor('the 500 px search', async () => (await popoverWidth()) === 500, { alive: app.running });
    });
    assert.deepEqual(
      await app.driver.executeScript(`return [...document.querySelectorAll('.start-station-entry')].length;`),
      0,
      'the search closed with the pick',
    );
    assert.match(await app.driver.executeScript(`return document.querySelector('.start-station')?.textContent;`), /Startbahnhof: Kiel Hbf \(AK\)/);

    // Twice on the same list entry adds it once.
    const bordesholm = `return document.querySelector('.next-station-list .next-stations .offered-entry[data-id="2"]');`;
    await clickWhen(app, 'Bordesholm on the list', bordesholm);
    await app.driver.executeScript(`${bordesholm.replace('return ', 'const e = ')} e?.click();`);
    await waitFor('Bordesholm added', async () => (await selectedNames(app)).join() === 'Kiel Hbf,Bordesholm', { alive: app.running });
    // Until Bordesholm's offer arrives the map still shows Kiel's, with Neumünster at the same place.
    await waitFor(
      "Bordesholm's offer",
      () => app.driver.executeScript(`return !!document.querySelector('.next-station-list .next-stations .offered-entry[data-id="3"]');`),
      { alive: app.running },
    );

    // The junction Neumünster on the map, double-clicked.
    const violet = await waitFor(
      'the violet junction marker',
      () => app.driver.executeScript(`return document.querySelector('.add-route-map img.leaflet-marker-icon[src*="marker-icon-violet"]');`),
      { alive: app.running },
    );
    await app.driver.actions({ async: true }).doubleClick(violet).perform();
    await waitFor('Neumünster added once', async () => (await selectedNames(app)).join() === 'Kiel Hbf,Bordesholm,Neumünster', { alive: app.running });
    assert.equal(await app.driver.executeScript(`return document.querySelector('ion-button.save-route').disabled;`), false);

    // The first of the month in the date picker.
    await clickCss(app, 'ion-button.route-date');
    const today = new Date();
    const first = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-01`;
    await clickWhen(
      app,
      'the first of the month',
      `return document.querySelector('ion-modal.route-date-modal ion-datetime')?.shadowRoot?.querySelector('.calendar-month-grid button.calendar-day[data-day="1"][data-month="' + arguments[0] + '"]') ?? null;`,
      today.getMonth() + 1,
    );
    await waitFor('the picker closed', () => app.driver.executeScript(`return !document.querySelector('ion-modal.route-date-modal ion-datetime');`), { alive: app.running });

    await app.screenshot('add-route.png');
    await clickCss(app, 'ion-button.save-route');
    await waitForToast(app, 'Saving successful.');
    await waitFor('the route emptied', async () => (await selectedNames(app)).length === 0, { alive: app.running });

    const saved = fake.requests('syncrideknowledge/addRidesFromRailwayKnowledgeManager');
    assert.equal(saved.length, 1);
    assert.deepEqual(Object.keys(saved[0].form), ['rides']);
    assert.deepEqual(JSON.parse(saved[0].form.rides), {
      createdOn: first,
      trainNumber: '00000',
      idCodes: [
        { fromStationId: 1, toStationId: 2, railwaySystemLineId: 501 },
        // Neumünster's copy on the Ostseebahn lies on top of the one on the Nordbahn.
        { fromStationId: 2, toStationId: 3, railwaySystemLineId: 502 },
      ],
    });
    for (const key of ['1-2', '2-3']) assert.ok(backend.data.segmentKnowledge[1001][backend.data.segments.get(key).segmentId], key);
  });

  test('leaving an unsaved route asks, and stays on Cancel', async () => {
    await pickStart(app, 'kiel', 'Kiel Hbf (AK) (Nordnetz)');
    await clickWhen(app, 'Bordesholm on the list', `return document.querySelector('.next-station-list .next-stations .offered-entry[data-id="2"]');`);
    await waitFor('two stations', async () => (await selectedNames(app)).length === 2, { alive: app.running });

    const routeTab = 'client-pages-railway-knowledge-main-nav .main-nav-tab[data-route="/railway-knowledge/route-knowledge"]';
    await clickCss(app, routeTab);
    await answerAlert(app, 'Streckenkenntnis-Erfassung verlassen', 'cancel');
    await waitFor('the alert gone', () => app.driver.executeScript(`return ![...document.querySelectorAll('ion-alert')].some((a) => a.presented);`), { alive: app.running });
    assert.equal(await address(app), PAGE);
    assert.deepEqual(await selectedNames(app), ['Kiel Hbf', 'Bordesholm']);

    await clickCss(app, routeTab);
    await answerAlert(app, 'Streckenkenntnis-Erfassung verlassen', 'confirm');
    await waitForAddress(app, '/railway-knowledge/route-knowledge');
  });
});
