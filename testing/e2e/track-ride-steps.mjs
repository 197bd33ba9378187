// Steps on the "Track ride" page as a crew member takes them: the train number, Start with the
// start station, Pause, Stop with the end station, and the dialog of an unfinished ride.
import { mkdtemp, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { waitFor } from './harness.mjs';
import { click } from './login-steps.mjs';

// From the demo station "Hafenkante" north-east past "Mühlenweg", 30 m a second; "Kaimauer" lies
// 486 m from the start.
const FROM = { lat: 53.5511, lon: 9.9937 };
const STEP = { lat: 0.000128, lon: 0.000401 };

/** A replay file of `count` positions along that track, access allowed, played once. */
export async function passingTrack(count) {
  const folder = await mkdtemp(join(tmpdir(), 'tamorlink-ride-'));
  const file = join(folder, 'track.jsonl');
  const lines = [
    { replay: { access: 'allowed', loop: false } },
    ...Array.from({ length: count }, (_, i) => ({ lat: FROM.lat + i * STEP.lat, lon: FROM.lon + i * STEP.lon, accuracy: 5, afterMs: 1000 })),
  ];
  await writeFile(file, lines.map((line) => JSON.stringify(line)).join('\n') + '\n');
  return file;
}

/** The running ride's view: its stored coordinates and whether it is paused; null without one. */
export const rideStatus = (app) =>
  app.driver.executeScript(`
    const view = document.getElementById('track-ride-drive');
    return view ? { coordinates: Number(view.dataset.coordinates), paused: view.dataset.paused === 'true' } : null;`);

/** The station selection's rows ("AH – Hafenkante 0 m") and the selected one, or null while none is open. */
export const stationModal = (app) =>
  app.driver.executeScript(`
    const modal = document.querySelector('ion-modal.track-ride-modal client-pages-track-ride-select-station');
    if (!modal) return null;
    const text = (element) => element?.textContent.replace(/\\s+/g, ' ').trim() ?? null;
    return {
      title: text(modal.querySelector('.station-select-title')),
      rows: [...modal.querySelectorAll('.station-row ion-label')].map(text),
      selected: [...modal.querySelectorAll('.station-row.selected .station-code')].map(text),
      empty: text(modal.querySelector('.station-empty ion-label')),
      warning: text(modal.querySelector('.station-warning')),
    };`);

/** The unfinished-ride dialog's info line, or null while it is not open. */
export const continueDialog = (app) =>
  app.driver.executeScript(`return document.querySelector('ion-modal.track-ride-modal .continue-ride-info')?.textContent.trim() ?? null;`);

export async function enterTrainNumber(app, trainNumber) {
  const input = await waitFor('the train number', () => app.driver.executeScript(`return document.querySelector('#track-ride-train-number input') ?? false;`), { alive: app.running });
  await input.sendKeys(String(trainNumber));
}

/** Waits for the station selection and hands out what it shows. */
export const waitForStationModal = (app, what = 'the station selection') =>
  waitFor(what, async () => (await stationModal(app)) ?? false, { alive: app.running, limitMs: 30_000 });

/** Switches to the search, types the word and selects the row of that station code. */
export async function searchStation(app, word, code) {
  await click(app, 'ion-modal.track-ride-modal .station-mode');
  const input = await waitFor('the search bar', () => app.driver.executeScript(`return document.querySelector('ion-modal.track-ride-modal ion-searchbar input') ?? false;`), { alive: app.running });
  await input.sendKeys(word);
  await waitFor(`${code} among the results`, async () => (await stationModal(app))?.rows.some((row) => row.startsWith(`${code} `)) ?? false, { alive: app.running });
  const row = await app.driver.executeScript(
    `return [...document.querySelectorAll('ion-modal.track-ride-modal .station-row')].find((row) => row.querySelector('.station-code').textContent.trim() === arguments[0]);`,
    code,
  );
  await row.click();
}

export const confirmStation = (app) => click(app, 'ion-modal.track-ride-modal .station-confirm');
export const cancelStation = (app) => click(app, 'ion-modal.track-ride-modal .station-cancel');

/** Start, then the preselected nearest station (or the one found by `search`); waits for the ride. */
export async function startRide(app, trainNumber, { search } = {}) {
  if (trainNumber !== undefined) await enterTrainNumber(app, trainNumber);
  await click(app, '#track-ride-start:not([disabled])');
  await waitForStationModal(app, 'the start station selection');
  if (search) await searchStation(app, ...search);
  await confirmStation(app);
  await waitFor('the ride to run', async () => (await rideStatus(app)) !== null, { alive: app.running, limitMs: 30_000 });
}

/** Stop, the confirmation, then the preselected station (or the one found by `search`). */
export async function stopRide(app, { search } = {}) {
  await click(app, '#track-ride-stop:not([disabled])');
  await click(app, 'ion-alert.confirmation-alert button.confirm-button');
  await waitForStationModal(app, 'the end station selection');
  if (search) await searchStation(app, ...search);
  await confirmStation(app);
  await waitFor('the stop', async () => (await rideStatus(app)) === null, { alive: app.running, limitMs: 30_000 });
}

/** Chooses the locomotive types by their option labels in the select's popover, then closes it. */
export async function chooseLocoTypes(app, labels) {
  await click(app, '#track-ride-loco-types ion-select:not([disabled])');
  for (const label of labels) {
    const option = await waitFor(`the option ${label}`, () =>
      app.driver.executeScript(
        `return [...document.querySelectorAll('ion-popover.select-popover ion-checkbox')].find((box) => box.textContent.trim() === arguments[0]) ?? false;`,
        label,
      ),
    { alive: app.running });
    // A script click: the popover may still be moving in, which WebDriver refuses.
    await app.driver.executeScript('arguments[0].click();', option);
  }
  await closeSelectPopover(app);
}

export async function closeSelectPopover(app) {
  await app.driver.executeScript(`document.querySelector('ion-popover.select-popover')?.dismiss();`);
  await waitFor('the popover to close', async () => !(await app.driver.executeScript(`return !!document.querySelector('ion-popover.select-popover');`)), { alive: app.running });
}

/**
 * Whether the host's position stream was stopped: a stream that still ran would keep its
 * numbering on this start, a stopped one starts from 1. Leaves it stopped.
 */
export async function streamStartsAnew(app) {
  await app.invoke('start_location_stream');
  const [first] = await waitFor('a position of our own stream', async () => {
    const records = (await app.invoke('get_pending_locations', { afterSequence: 0 })).value;
    return records.length > 0 ? records : false;
  });
  await app.invoke('stop_location_stream');
  return first.sequence === 1;
}
