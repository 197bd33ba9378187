// A tracked ride whose program is killed halfway: during a junction walk, and during a save
// after the finish. What the backend received stays; the program started again shows it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { OWN_ORIGIN, startHost, waitFor } from './harness.mjs';
import { waitForAddress } from './login-steps.mjs';
import { clickWhen, startKnowledgeJourney } from './railway-knowledge-steps.mjs';

const LIMIT = { timeout: 400_000 };
const RIDES = '/railway-knowledge/tracked-rides';
const clickCss = (app, css, what = css) => clickWhen(app, what, `return document.querySelector(arguments[0]);`, css);
const count = (app, css) => app.driver.executeScript(`return document.querySelectorAll(arguments[0]).length;`, css);

describe('a tracked ride when the program is killed', LIMIT, () => {
  let journey;
  let fake;
  let starts = 0;

  before(async () => {
    journey = await startKnowledgeJourney({ name: 'tracked-ride-kill-0', path: RIDES });
    ({ fake } = journey);
  });
  after(() => journey?.stop());

  /** Kills the program and starts it again on its folders, showing `path`. */
  async function killAndRestart(path) {
    await journey.app.kill();
    journey.app = await startHost({ name: `tracked-ride-kill-${++starts}`, root: journey.app.dirs.root });
    await waitFor('the program home', () => journey.app.driver.executeScript('return location.pathname === "/home";'), { alive: journey.app.running });
    await journey.app.driver.get(`${OWN_ORIGIN}${path}`);
    await waitForAddress(journey.app, path);
    return journey.app;
  }

  test('during a junction walk: the reopened ride shows the station the backend took, the gap still open', async () => {
    let app = journey.app;
    await clickCss(app, 'tr.tracked-ride-row[data-id="7003"]');
    await waitFor('the six stations', async () => (await count(app, '.station-list .station-item')) === 6, { alive: app.running });
    // The walk's first insert is answered; its second never is.
    const hangSecond = (request) => {
      if (request.name !== 'trackedride/addStation') return;
      fake.off('request', hangSecond);
      queueMicrotask(() => fake.script('trackedride/addStation', { hang: true }));
    };
    fake.on('request', hangSecond);
    await clickCss(app, '.station-list .gap-bar', 'the gap bar');
    await clickWhen(
      app,
      'the gold junction',
      `return [...document.querySelectorAll('.next-junctions .offered-entry')].find((entry) => entry.querySelector('.finishes-gap')) ?? null;`,
    );
    await fake.waitForRequests('trackedride/addStation', 2);

    app = await killAndRestart(`${RIDES}/7003`);
    await waitFor('the seven stations', async () => (await count(app, '.station-list .station-item')) === 7, { alive: app.running });
    const codes = await app.driver.executeScript(`return [...document.querySelectorAll('.station-list .station-code')].map((e) => e.textContent.trim());`);
    assert.deepEqual(codes, ['AK', 'ABDH', 'ANM', 'ASEG', 'ABGH', 'AAHR', 'AH']);
    assert.equal(await count(app, '.station-list .gap-bar'), 1);
    assert.equal(await app.driver.executeScript(`return document.querySelector('ion-button.ride-action-save')?.disabled;`), true);
  });

  test('during a save: the finished ride is gone, its loco type known, the unticked station knowledge left to its page', async () => {
    let app = await killAndRestart(RIDES);
    await waitFor('three rides', async () => (await count(app, 'tr.tracked-ride-row')) === 3, { alive: app.running });
    await clickCss(app, 'tr.tracked-ride-row[data-id="7001"]');
    await waitFor('the four stations', async () => (await count(app, '.station-list .station-item')) === 4, { alive: app.running });
    await clickCss(app, 'ion-select.loco-type-select');
    await clickWhen(app, 'a loco type', `return document.querySelector('ion-popover.select-popover ion-checkbox');`);
    await waitFor('the loco type chosen', () => app.driver.executeScript(`return document.querySelector('ion-select.loco-type-select')?.value?.length === 1;`), { alive: app.running });
    await app.driver.executeScript(`document.querySelector('ion-popover.select-popover')?.dismiss();`);
    await waitFor('the popover closed', () => app.driver.executeScript(`return !document.querySelector('ion-popover.select-popover');`), { alive: app.running });
    await clickCss(app, 'ion-button.ride-action-save');
    await waitFor(
      'the station alert',
      () => app.driver.executeScript(`return [...document.querySelectorAll('ion-alert')].some((a) => a.presented && a.querySelector('.alert-checkbox-group'));`),
      { alive: app.running },
    );
    const [locoType] = fake.requests('locotypeknowledge/addUserLocoTypeKnowledge');
    assert.ok(locoType);

    app = await killAndRestart(RIDES);
    await waitFor('two rides', async () => (await count(app, 'tr.tracked-ride-row')) === 2, { alive: app.running });
    assert.equal(await count(app, 'tr.tracked-ride-row[data-id="7001"]'), 0);
    assert.equal(fake.requests('trackedride/finishTrackedRide').length, 1);
    assert.equal(fake.requests('stationknowledge/addStationKnowledge').length, 0);
    // Known from the ride's day now, whatever it was before.
    const known = journey.backend.data.locoTypeKnowledge[1001][Number(locoType.form.locoType)];
    assert.equal(`${known.lastDriven.getFullYear()}-${String(known.lastDriven.getMonth() + 1).padStart(2, '0')}-${String(known.lastDriven.getDate()).padStart(2, '0')}`, locoType.form.validity);
  });
});
