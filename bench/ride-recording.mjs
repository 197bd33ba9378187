// The ride store in the real program through its page seam (client/geolocation/test-seam): one
// accepted position costs a chunk of at most 256 coordinates and the small record, so a long ride
// should store it about as fast as a short one; loading a ride should cost little beyond reading
// its keys. Rounds alternate the long and the short ride; medians are compared.
//
// Usage (under a display, e.g. from bench/ride-recording.sh): [ROUNDS=5] [SAMPLES=100] node bench/ride-recording.mjs
import { cpus } from 'node:os';

import { inPage, startHost, waitFor } from '../testing/e2e/harness.mjs';
import { seedAndReload, seededIdentity, seededUser } from '../testing/e2e/seed.mjs';

const LONG = 20_000;
const SHORT = 100;
const rounds = Number(process.env.ROUNDS ?? 5);
const samples = Number(process.env.SAMPLES ?? 100);

const app = await startHost({ name: 'bench-rides' });
await app.driver.manage().setTimeouts({ script: 30 * 60_000 });
const seam = (method, ...args) =>
  inPage(
    app.driver,
    `for (let i = 0; i < 200 && !window.__tamorlinkRides; i++) await new Promise((r) => setTimeout(r, 50));
     return window.__tamorlinkRides[args[0]](...args.slice(1));`,
    method,
    ...args,
  );
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

try {
  await seedAndReload(app, seededUser({ syncDevice: { lastSyncTime: '2026-03-01T08:00:00Z' } }), { path: '/home', perUser: { 'remote-identity': seededIdentity() } });
  // The side menu shows once the user has loaded.
  await waitFor('the logged-in frame', () => app.driver.executeScript(`return document.querySelector('#user-email')?.textContent || false;`));
  const add = { [LONG]: [], [SHORT]: [] };
  const load = [];
  const raw = [];
  for (let round = 0; round < rounds; round++) {
    for (const count of round % 2 === 0 ? [LONG, SHORT] : [SHORT, LONG]) {
      const result = await seam('recordInto', count, samples);
      if (result?.thrown) throw new Error(result.thrown);
      add[count].push(result.addMs);
    }
    const loaded = await seam('loadAgainstRaw', LONG, round % 2 === 1);
    if (loaded?.thrown) throw new Error(loaded.thrown);
    load.push(loaded.loadMs);
    raw.push(loaded.readMs);
  }
  const addLong = median(add[LONG]);
  const addShort = median(add[SHORT]);
  const loadMs = median(load);
  const rawMs = median(raw);
  console.log(`ride recording: median of ${rounds} rounds, ${samples} positions each, ${cpus().length} cores`);
  console.log(`                                    measured    reference   ratio   target`);
  console.log(`store a position, ${LONG} vs ${SHORT} ms ${addLong.toFixed(2).padStart(10)} ${addShort.toFixed(2).padStart(12)} ${(addLong / addShort).toFixed(2).padStart(7)}   <= 1.3`);
  console.log(`load ${LONG}, store vs raw keys ms ${loadMs.toFixed(1).padStart(10)} ${rawMs.toFixed(1).padStart(12)} ${(loadMs / rawMs).toFixed(2).padStart(7)}   <= 1.5`);
  console.log(JSON.stringify({
    cores: cpus().length,
    add_position_ms: { long: addLong, short: addShort, ratio: addLong / addShort },
    load_ms: { store: loadMs, raw: rawMs, ratio: loadMs / rawMs },
  }));
} finally {
  await app.stop();
}
