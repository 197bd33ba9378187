// The search in the real program through its page seam (client/documents/test-seam): 20,000
// generated entries over every kind of page, the real SearchStore searching all areas, and a
// scripted run of keystrokes (words typed letter by letter, a term matching nearly everything,
// one matching nothing, backspaces). Per keystroke it times setSearchTerm until the results are
// there, and beside it a plain linear filter over the same entries.
//
// Usage (under a display, e.g. from bench/search.sh): [ENTRIES=20000] [ROUNDS=3] node bench/search.mjs
import { cpus } from 'node:os';

import { inPage, startHost, waitFor } from '../testing/e2e/harness.mjs';
import { KV, seedAndReload, seededUser } from '../testing/e2e/seed.mjs';
import { OWN_ORIGIN } from '../testing/e2e/harness.mjs';

const ENTRIES = Number(process.env.ENTRIES ?? 20_000);
// Rounds of the whole script: a loaded machine makes single keystrokes noisy.
const ROUNDS = Number(process.env.ROUNDS ?? 3);
const WORDS = ['Dienstplan', 'Betriebsanweisung', 'Fahrplan', 'Signalbuch', 'Bremsprobe', 'Rangierdienst', 'Streckenkarte', 'Störung', 'Funk', 'Übergabe'];
const REGIONS = ['Nord', 'Süd', 'Ost', 'West'];

/** Almanacs of every kind of page, and the user's keys that the stores load. */
function generated() {
  const almanacs = [
    { identifier: 'alm-ev1', path: 'documents/everyone-1/', page: { id: 'ev1', type: 'folder', title: 'Für alle 1', config: { path: 'documents/everyone-1' } } },
    { identifier: 'alm-ev2', path: 'documents/everyone-2/', page: { id: 'ev2', type: 'folder', title: 'Für alle 2', config: { path: 'documents/everyone-2' } } },
    { identifier: 'alm-group', path: 'documents/groups/Depot Nord/', page: { id: 'gr', type: 'folder', title: 'Gruppe', config: { path: 'documents/groups/{usergroup}' } } },
    { identifier: 'alm-me', path: 'documents/users/4711/', page: { id: 'me', type: 'folder', title: 'Ich', config: { path: 'documents/users/{userid}' } } },
    { identifier: 'alm-tt', path: 'trainschedules/de/', page: { id: 'tt', type: 'folder', title: 'Fahrpläne', config: { path: 'trainschedules/de' } } },
    { identifier: 'alm-la', path: 'dailyla/Depot Nord/', page: { id: 'la', type: 'dailyla', title: 'La', config: { path: 'dailyla/{usergroup}' } } },
    { identifier: 'alm-kn', path: 'knowledge/strecken/nordring/', knowledge: true },
    { identifier: 'alm-important', path: 'important/' },
  ];
  const files = [];
  let n = 0;
  const perAlmanac = Math.ceil(ENTRIES / almanacs.length);
  for (const almanac of almanacs) {
    // Folders three deep, files spread over them.
    const folders = [];
    for (let a = 0; a < 4; a++) {
      const top = `${almanac.identifier}-f${a}`;
      files.push({ uuid: top, parentUuid: almanac.identifier, name: REGIONS[a], fileType: 'dir', path: '/' });
      for (let b = 0; b < 4; b++) {
        const mid = `${top}-${b}`;
        files.push({ uuid: mid, parentUuid: top, name: `Teil ${b}`, fileType: 'dir', path: `/${REGIONS[a]}/` });
        for (let c = 0; c < 4; c++) {
          const deep = `${mid}-${c}`;
          files.push({ uuid: deep, parentUuid: mid, name: `Abschnitt ${c}`, fileType: 'dir', path: `/${REGIONS[a]}/Teil ${b}/` });
          folders.push({ uuid: deep, path: `/${REGIONS[a]}/Teil ${b}/Abschnitt ${c}/` });
        }
      }
    }
    for (let i = 0; i < perAlmanac && n < ENTRIES; i++, n++) {
      const folder = folders[i % folders.length];
      const name = `${WORDS[n % WORDS.length]} ${REGIONS[(n >> 3) % REGIONS.length]} ${String(n).padStart(5, '0')}.pdf`;
      files.push({
        uuid: `e${n}`,
        parentUuid: folder.uuid,
        name,
        fileType: 'pdf',
        checksum: `c${n}`,
        size: 1000 + n,
        path: folder.path,
        ...(almanac.identifier === 'alm-la' ? { isLaFile: true } : {}),
        ...(n % 97 === 0 ? { isRemoteFavorite: true } : {}),
      });
    }
  }
  const identity = {
    pages: [...almanacs.filter((a) => a.page).map((a) => a.page), { id: 'kn', type: 'knowledge', title: 'Kenntnisse' }],
    options: { enableWorkFolders: true, importantDocumentsPath: 'important' },
  };
  const manifests = Object.fromEntries(
    almanacs.map((a) => [`almanac_${a.identifier}`, { identifier: a.identifier, version: '1', path: a.path, files: [], ...(a.knowledge ? { isKnowledgeAlmanac: true } : {}) }]),
  );
  const item = (i) => ({ uid: `i${i}`, fileStorageEntryUuid: `e${i * 37}`, pageIndex: i % 5, addedAt: new Date(0).toISOString() });
  return {
    'remote-identity': identity,
    almanacIdentifiers: JSON.stringify(almanacs.map((a) => a.identifier)),
    ...manifests,
    files,
    favorites: Array.from({ length: 200 }, (_, i) => `e${i * 89}`),
    dossiers: [{ uid: 'd1', name: 'Mappe', createdAt: new Date(0).toISOString(), dossierItems: Array.from({ length: 100 }, (_, i) => item(i)) }],
    confirmationRequests: Array.from({ length: 100 }, (_, i) => ({
      requestId: i + 1,
      uuid: `e${i * 53}`,
      name: `x${i}`,
      path: '/',
      checksum: `c${i * 53}`,
      confirmationQuestion: 'Gelesen?',
      buttonText: 'Ja',
      signatureRequired: false,
    })),
  };
}

/** Letter by letter, back again, nearly everything, nothing. */
function keystrokes() {
  const typed = (word) => Array.from({ length: word.length }, (_, i) => word.slice(0, i + 1));
  const erased = (word) => Array.from({ length: word.length }, (_, i) => word.slice(0, word.length - 1 - i));
  return [...typed('dienstplan'), ...erased('dienstplan'), ...typed('.pdf'), ...erased('.pdf'), ...typed('zzqx'), ...erased('zzqx'), ...typed('fahrplan nord')];
}

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};

const app = await startHost({ name: 'bench-search' });
await app.driver.manage().setTimeouts({ script: 30 * 60_000 });
const seam = (method, ...args) =>
  inPage(
    app.driver,
    `for (let i = 0; i < 200 && !window.__tamorlinkSearch; i++) await new Promise((r) => setTimeout(r, 50));
     return window.__tamorlinkSearch[args[0]](...args.slice(1));`,
    method,
    ...args,
  );

try {
  const { dossiers, ...perUser } = generated();
  await seedAndReload(app, seededUser({ syncDevice: { lastSyncTime: '2026-03-01T08:00:00Z' } }), { path: '/home', perUser });
  // The work folders are stored with dates, which do not travel as JSON.
  await inPage(
    app.driver,
    `${KV}
     const folders = args[0].map((f) => ({ ...f, createdAt: new Date(f.createdAt), dossierItems: f.dossierItems.map((i) => ({ ...i, addedAt: new Date(i.addedAt) })) }));
     await run('readwrite', (store) => store.put(folders, '4711_12_dossiers'));
     db.close();
     return true;`,
    dossiers,
  );
  await app.driver.get(`${OWN_ORIGIN}/home`);
  // Files, and the areas: two folder pages for everyone count as one, plus group, me, timetables,
  // daily La, knowledge, important documents, confirmations, work folders and favourites.
  await waitFor('the seeded entries', async () => {
    const { files, contexts } = await seam('ready');
    return files >= ENTRIES && contexts >= 10;
  }, { limitMs: 120_000 });
  // A warm-up pass: the first search of a page prepares its entries.
  await seam('keystrokes', ['dienst', 'plan']);
  const rows = [];
  for (let round = 0; round < ROUNDS; round++) rows.push(...(await seam('keystrokes', keystrokes())));
  const store = rows.map((row) => row.storeMs);
  const plain = rows.map((row) => row.plainMs);
  const p50 = [percentile(store, 50), percentile(plain, 50)];
  const p95 = [percentile(store, 95), percentile(plain, 95)];
  const engine = await app.driver.executeScript('return navigator.userAgent;');
  console.log(`search: ${ENTRIES} entries, ${ROUNDS} rounds of ${rows.length / ROUNDS} keystrokes, the real webview under Xvfb (${engine}), ${cpus().length} cores`);
  console.log(`                        store ms    plain filter ms   ratio   target`);
  console.log(`median              ${p50[0].toFixed(2).padStart(10)} ${p50[1].toFixed(2).padStart(16)} ${(p50[0] / Math.max(p50[1], 0.01)).toFixed(2).padStart(8)}`);
  console.log(`95th percentile     ${p95[0].toFixed(2).padStart(10)} ${p95[1].toFixed(2).padStart(16)} ${(p95[0] / Math.max(p95[1], 0.01)).toFixed(2).padStart(8)}   <= 16 ms, ratio <= 3`);
  console.log(JSON.stringify({ entries: ENTRIES, keystrokes: rows.length, engine, store_ms: { p50: p50[0], p95: p95[0] }, plain_ms: { p50: p50[1], p95: p95[1] }, rows }));
} finally {
  await app.stop();
}
