// A tracked ride repaired and added to the knowledge in the real program against the fake's
// backend: the junction gap closed from a gold junction, two loco types and one of the ride's
// stations added with it by a double-clicked Save on a slow link (one run, one result), the ride
// gone from the list and its segments known; and the ride map.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { PNG } from 'pngjs';

import { waitFor } from './harness.mjs';
import { waitForAddress } from './login-steps.mjs';
import { clickWhen, startKnowledgeJourney, waitForToast } from './railway-knowledge-steps.mjs';

const LIMIT = { timeout: 400_000 };
const clickCss = (app, css, what = css) => clickWhen(app, what, `return document.querySelector(arguments[0]);`, css);
const count = (app, css) => app.driver.executeScript(`return document.querySelectorAll(arguments[0]).length;`, css);

describe('a tracked ride', LIMIT, () => {
  let journey;
  let fake;
  let backend;
  let app;

  before(async () => {
    journey = await startKnowledgeJourney({
      name: 'tracked-rides',
      path: '/railway-knowledge/tracked-rides',
      // The walk's segments are unknown before, so the finish is what makes them known.
      prepare: ({ data }) => {
        for (const key of ['3-9', '9-10']) delete data.segmentKnowledge[1001][data.segments.get(key).segmentId];
      },
    });
    ({ fake, backend, app } = journey);
  });
  after(() => journey?.stop());

  test('the junction gap closes from the gold junction and the ride becomes knowledge', async () => {
    await waitFor('three rides', async () => (await count(app, 'tr.tracked-ride-row')) === 3, { alive: app.running });
    assert.equal(await count(app, 'tr.tracked-ride-row[data-id="7002"] .failed-ride'), 1);
    await clickCss(app, 'tr.tracked-ride-row[data-id="7003"]');
    await waitForAddress(app, '/railway-knowledge/tracked-rides/7003');
    await waitFor('the six stations', async () => (await count(app, '.station-list .station-item')) === 6, { alive: app.running });
    const saveDisabled = () => app.driver.executeScript(`return document.querySelector('ion-button.ride-action-save')?.disabled;`);
    assert.equal(await saveDisabled(), true);

    await clickCss(app, '.station-list .gap-bar', 'the gap bar');
    await clickWhen(
      app,
      'the gold junction',
      `return [...document.querySelectorAll('.next-junctions .offered-entry')].find((entry) => entry.querySelector('.finishes-gap')) ?? null;`,
    );
    await waitFor('the gap closed', async () => (await count(app, '.station-list .station-item')) === 8 && (await count(app, '.gap-bar')) === 0, { alive: app.running });
    assert.deepEqual(fake.requests('trackedride/addStation').map((r) => [r.form.stationId, r.form.pos]), [['9', '4'], ['10', '5']]);
    await waitFor('Save enabled', async () => (await saveDisabled()) === false, { alive: app.running });

    await clickCss(app, 'ion-select.loco-type-select');
    for (const nth of [0, 1]) {
      await clickWhen(app, `loco type ${nth + 1}`, `return document.querySelectorAll('ion-popover.select-popover ion-checkbox')[arguments[0]] ?? null;`, nth);
    }
    await waitFor('two loco types chosen', () => app.driver.executeScript(`return document.querySelector('ion-select.loco-type-select')?.value?.length === 2;`), { alive: app.running });
    await app.driver.executeScript(`document.querySelector('ion-popover.select-popover')?.dismiss();`);
    await waitFor('the popover closed', () => app.driver.executeScript(`return !document.querySelector('ion-popover.select-popover');`), { alive: app.running });
    await clickCss(app, 'ion-select.loco-type-select');
    const options = () => app.driver.executeScript(`return [...document.querySelectorAll('ion-popover.select-popover ion-checkbox')].map((c) => [c.checked, c.disabled]);`);
    await waitFor('the third loco type disabled', async () => JSON.stringify(await options()) === JSON.stringify([[true, false], [true, false], [false, true]]), { alive: app.running });
    await app.driver.executeScript(`document.querySelector('ion-popover.select-popover')?.dismiss();`);
    // A popover still leaving keeps its backdrop over the page and takes the clicks meant for Save.
    await waitFor('the popover closed', () => app.driver.executeScript(`return !document.querySelector('ion-popover.select-popover');`), { alive: app.running });

    // Save double-clicked on a slow link: it runs once, with one result shown, and is busy meanwhile.
    await app.driver.executeScript(`
      window.__toastHeaders = [];
      new MutationObserver(() => {
        for (const toast of document.querySelectorAll('ion-toast:not([data-seen])')) {
          toast.setAttribute('data-seen', '');
          window.__toastHeaders.push(toast.header);
        }
      }).observe(document.body, { childList: true, subtree: true });`);
    fake.slow('trackedride/finishTrackedRide', 1500);
    const save = await waitFor('the Save button', () => app.driver.executeScript(`return document.querySelector('ion-button.ride-action-save');`), { alive: app.running });
    await app.driver.actions({ async: true }).doubleClick(save).perform();
    await waitFor(
      'Save busy',
      () => app.driver.executeScript(`const b = document.querySelector('ion-button.ride-action-save'); return b?.disabled === true && b.getAttribute('aria-busy') === 'true';`),
      { alive: app.running },
    );
    const stationAlert = `const alert = [...document.querySelectorAll('ion-alert')].find((a) => a.presented && !a.classList.contains('overlay-hidden'));`;
    await clickWhen(app, 'a station box', `${stationAlert} return alert?.querySelector('.alert-checkbox-group button') ?? null;`);
    await waitFor('the box ticked', () => app.driver.executeScript(`${stationAlert} return alert?.querySelector('.alert-checkbox-group button')?.getAttribute('aria-checked') === 'true';`), { alive: app.running });
    await clickWhen(app, 'the station-knowledge button', `${stationAlert} return [...(alert?.querySelectorAll('.alert-button-group button') ?? [])].at(-1) ?? null;`);
    await waitForToast(app, 'Aufgezeichnete Fahrt erfolgreich gespeichert');
    await waitForAddress(app, '/railway-knowledge/tracked-rides');
    await waitFor('two rides', async () => (await count(app, 'tr.tracked-ride-row')) === 2, { alive: app.running });

    fake.slow('trackedride/finishTrackedRide', 0);
    assert.equal(fake.requests('trackedride/finishTrackedRide').length, 1);
    assert.equal(fake.requests('locotypeknowledge/addUserLocoTypeKnowledge').length, 2);
    assert.deepEqual(await app.driver.executeScript(`return window.__toastHeaders;`), ['Aufgezeichnete Fahrt erfolgreich gespeichert']);
    assert.deepEqual(fake.requests('stationknowledge/addStationKnowledge').map((r) => JSON.parse(r.form.data).stationIds.length), [1]);
    for (const key of ['3-9', '9-10']) assert.ok(backend.data.segmentKnowledge[1001][backend.data.segments.get(key).segmentId], key);
  });

  test('the ride map shows the gap dashed violet and the gold markers', async () => {
    await clickCss(app, 'tr.tracked-ride-row[data-id="7002"]');
    await waitFor('the three stations', async () => (await count(app, '.station-list .station-item')) === 3, { alive: app.running });
    await clickCss(app, '.station-list .gap-bar', 'the gap bar');
    await waitFor('the offered stations', async () => (await count(app, '.offered-entry')) > 0, { alive: app.running });
    const seen = await waitFor('violet and gold', async () => {
      const png = PNG.sync.read(await app.screenshot());
      const colours = { violet: 0, gold: 0 };
      for (let i = 0; i < png.data.length; i += 4) {
        const [r, g, b] = png.data.subarray(i, i + 3);
        if (r === 0x8f && g === 0 && b === 0xff) colours.violet++;
        if (r > 200 && g > 150 && g < 225 && b < 80) colours.gold++;
      }
      return colours.violet > 20 && colours.gold > 20 ? colours : false;
    }, { alive: app.running });
    assert.ok(seen.violet > 20);
    await app.screenshot('tracked-ride-map.png');
  });
});
