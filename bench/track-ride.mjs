// The track-ride page's two costs that grow with the data, in the real program through its page
// seam (client/geolocation/test-seam): the station search, sorted once per list, against a plain
// lower-case filter of the same list; and the ride map's new position on a long track against a
// short one (the line grows in pieces, so only the last one is redrawn). Rounds alternate the
// order; medians are compared.
//
// Usage (under a display, e.g. from bench/track-ride.sh): [ROUNDS=5] [SAMPLES=40] node bench/track-ride.mjs
import { cpus } from 'node:os';

import { inPage, startHost, waitFor } from '../testing/e2e/harness.mjs';

const STATIONS = 8_000;
const LONG = 20_000;
const SHORT = 100;
const rounds = Number(process.env.ROUNDS ?? 5);
const samples = Number(process.env.SAMPLES ?? 40);
const KEYSTROKES = 200;

const app = await startHost({ name: 'bench-track-ride' });
await app.driver.manage().setTimeouts({ script: 30 * 60_000 });
const seam = (method, ...args) =>
  inPage(
    app.driver,
    `for (let i = 0; i < 200 && !window.__tamorlinkTrackRide; i++) await new Promise((r) => setTimeout(r, 50));
     return window.__tamorlinkTrackRide[args[0]](...args.slice(1));`,
    method,
    ...args,
  );
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

try {
  await waitFor('the seam', () => app.driver.executeScript(`return !!window.__tamorlinkTrackRide;`));
  const search = [];
  const plain = [];
  const draw = { [LONG]: [], [SHORT]: [] };
  for (let round = 0; round < rounds; round++) {
    const searched = await seam('searchAgainstPlain', STATIONS, KEYSTROKES);
    if (searched?.thrown) throw new Error(searched.thrown);
    search.push(searched.searchMs);
    plain.push(searched.plainMs);
    for (const count of round % 2 === 0 ? [LONG, SHORT] : [SHORT, LONG]) {
      const drawn = await seam('drawInto', count, samples);
      if (drawn?.thrown) throw new Error(drawn.thrown);
      draw[count].push(drawn.drawMs);
    }
  }
  const searchMs = median(search);
  const plainMs = median(plain);
  const drawLong = median(draw[LONG]);
  const drawShort = median(draw[SHORT]);
  console.log(`track ride: median of ${rounds} rounds, ${KEYSTROKES} keystrokes and ${samples} positions each, ${cpus().length} cores`);
  console.log(`                                        measured    reference   ratio   target`);
  console.log(`search ${STATIONS} stations vs plain filter ms ${searchMs.toFixed(3).padStart(8)} ${plainMs.toFixed(3).padStart(12)} ${(searchMs / plainMs).toFixed(2).padStart(7)}   <= 2`);
  console.log(`draw a position, ${LONG} vs ${SHORT} ms    ${drawLong.toFixed(2).padStart(8)} ${drawShort.toFixed(2).padStart(12)} ${(drawLong / drawShort).toFixed(2).padStart(7)}   <= 1.3`);
  console.log(JSON.stringify({
    cores: cpus().length,
    search_ms: { search: searchMs, plain: plainMs, ratio: searchMs / plainMs },
    draw_position_ms: { long: drawLong, short: drawShort, ratio: drawLong / drawShort },
  }));
} finally {
  await app.stop();
}
