// The fake's documents: real files with stable bytes (PDFs made with pdf-lib at fixed dates, a
// PNG, HTML and text), the daily La files named from the fake's today, and a seeded generator of
// many files for the benchmark. Checksums are the SHA-256 hex of the bytes, the fake's own
// choice; one document carries a checksum of another form, as older servers send.
import { createCipheriv, createHash } from 'node:crypto';

import { PDFDocument, StandardFonts } from 'pdf-lib';

const FIXED_DATE = new Date(Date.UTC(2024, 0, 15, 8, 0, 0));

export const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

/** A PDF of `pages` pages, each naming its title and page number; the same bytes on every run. */
export async function pdfDocument(title, pages = 2) {
  const pdf = await PDFDocument.create({ updateMetadata: false });
  pdf.setTitle(title);
  pdf.setCreationDate(FIXED_DATE);
  pdf.setModificationDate(FIXED_DATE);
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let n = 1; n <= pages; n++) {
    const page = pdf.addPage([595, 842]);
    page.drawText(title, { x: 50, y: 780, size: 20, font });
    page.drawText(`Seite ${n} von ${pages}`, { x: 50, y: 750, size: 12, font });
  }
  return Buffer.from(await pdf.save({ useObjectStreams: false }));
}

// An 8 x 8 PNG in the operator's red, written out once.
export const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAEUlEQVR42mM4w8CAFTEMLQkAIPQzAWg3IxUAAAAASUVORK5CYII=',
  'base64',
);

const pad = (n, width = 2) => String(n).padStart(width, '0');

/** ISO week and its year for a local date. */
export function isoWeek(date) {
  const day = new Date(date.getFullYear(), date.getMonth(), date.getDate());
  const weekday = (day.getDay() + 6) % 7;
  day.setDate(day.getDate() - weekday + 3); // the Thursday decides the year
  const weekYear = day.getFullYear();
  const firstThursday = new Date(weekYear, 0, 4);
  firstThursday.setDate(firstThursday.getDate() - ((firstThursday.getDay() + 6) % 7) + 3);
  return { week: 1 + Math.round((day - firstThursday) / (7 * 86_400_000)), weekYear };
}

/** The daily La file names of a region valid on `today` (a local date). */
export function dailyLaNames(region, today) {
  const tomorrow = new Date(today.getFullYear(), today.getMonth(), today.getDate() + 1);
  const ymd = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
  const { week, weekYear } = isoWeek(today);
  switch (region) {
    case 'Nord':
      return [`${ymd(today)}_Nord.pdf`, `${ymd(tomorrow)}_Nord.pdf`];
    case 'RVX':
      return [`${ymd(today).slice(2).replaceAll('-', '')} RVX.pdf`];
    case 'NL':
      return [`La ${weekYear}wk${pad(week)} NL.pdf`];
    case 'CZ': {
      // The issue running today began on the Friday of this week (from Friday on) or of the last.
      const weekday = (today.getDay() + 6) % 7; // Monday 0
      const friday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - weekday + (weekday >= 4 ? 4 : -3));
      const issue = isoWeek(friday);
      return [`LA-${pad(issue.week)}.${issue.weekYear}.pdf`];
    }
    default:
      return [];
  }
}

/** The stored form of a document the fake serves. */
function served(bytes, checksum = sha256(bytes), timetable = false) {
  return { bytes, checksum, size: bytes.length, timetable };
}

/**
 * The demo set: almanacs for everyone, per group (one document in both groups), timetables and
 * the daily La regions of each group, with their documents by uuid. An almanac's `groups` say
 * whom the pre-synchronisation lists it for; the manifest is served without them.
 * @param {Date} today  the fake's today, for the daily La names
 */
export async function demoDocuments(today = new Date()) {
  const documents = {};
  const almanacs = [];
  const almanac = async (identifier, path, build, published = {}) => {
    const files = [];
    const folder = (uuid, parentUuid, name) => files.push({ uuid, parentUuid, name, fileType: 'dir', size: 0 });
    const file = async (uuid, parentUuid, name, given) => {
      const document = given ?? served(await pdfDocument(name.replace(/\.pdf$/, '')));
      documents[uuid] = document;
      const fileType = name.slice(name.lastIndexOf('.') + 1).toLowerCase();
      files.push({ uuid, parentUuid, name, title: name.replace(/\.[^.]+$/, ''), fileType, checksum: document.checksum, size: document.size });
    };
    await build(folder, file);
    almanacs.push({ identifier, version: '1', path, files, root: { uuid: identifier }, shareConfirmationRequests: false, confirmationTypes: [], ...published });
  };

  // The paths are those of the demo identity's pages, with the server's "data/" in front.
  const sharedNotice = served(await pdfDocument('Betriebsanweisung 12/2024', 3));
  await almanac('alm-everyone', 'data/documents/everyone/', async (folder, file) => {
    folder('ev-rules', 'alm-everyone', 'Regelwerk');
    await file('ev-handbook', 'ev-rules', 'Handbuch.pdf');
    await file('ev-map', 'alm-everyone', 'Streckenkarte.png', served(PNG));
    await file('ev-news', 'alm-everyone', 'Neuigkeiten.html', served(Buffer.from('<!doctype html><h1>Neuigkeiten</h1><p>Ab Montag gilt der neue Fahrplan.</p>\n')));
    await file('ev-readme', 'ev-rules', 'Hinweise.txt', served(Buffer.from('Bitte die Betriebsanweisungen vor Dienstbeginn lesen.\n')));
    // Older servers name documents by another kind of checksum.
    const legacy = Buffer.from('Kontaktliste der Leitstelle\n');
    await file('ev-contacts', 'alm-everyone', 'Kontakte.txt', served(legacy, createHash('sha1').update(legacy).digest('base64url')));
  });
  await almanac('alm-crew-north', 'data/documents/groups/crew-north/', async (_folder, file) => {
    await file('north-notice', 'alm-crew-north', 'Betriebsanweisung.pdf', sharedNotice);
    await file('north-roster', 'alm-crew-north', 'Dienstplan Nord.pdf');
  }, { groups: ['crew-north'] });
  await almanac('alm-crew-south', 'data/documents/groups/crew-south/', async (_folder, file) => {
    await file('south-notice', 'alm-crew-south', 'Betriebsanweisung.pdf', sharedNotice);
    await file('south-roster', 'alm-crew-south', 'Dienstplan Süd.pdf');
  }, { groups: ['crew-south'] });
  await almanac('alm-timetables', 'trainschedules/de/', async (folder, file) => {
    folder('tt-2024', 'alm-timetables', 'Jahresfahrplan');
    for (const train of ['RE 1', 'RE 2']) {
      await file(`tt-${train.replace(' ', '').toLowerCase()}`, 'tt-2024', `${train}.pdf`, { ...served(await pdfDocument(train)), timetable: true });
    }
  });
  // One daily La almanac per crew group, as the identity's "dailyla/{usergroup}" names them.
  for (const group of ['crew-north', 'crew-south']) {
    const identifier = `alm-dailyla-${group}`;
    await almanac(identifier, `data/dailyla/${group}/`, async (folder, file) => {
      for (const region of ['Nord', 'RVX', 'NL', 'CZ']) {
        folder(`la-${group}-${region}`, identifier, region);
        for (const [i, name] of dailyLaNames(region, today).entries()) await file(`la-${group}-${region}-${i}`, `la-${group}-${region}`, name);
      }
    }, { groups: [group] });
  }
  return { almanacs, documents };
}

/**
 * Many documents for the benchmark, the same for the same seed: sizes spread between the two
 * bounds, adding up to about `totalBytes`, bytes from AES-CTR over the seed.
 */
export function generatedDocuments({ count = 200, totalBytes = 400 * 2 ** 20, minBytes = 16 * 2 ** 10, maxBytes = 16 * 2 ** 20, seed = 1 } = {}) {
  const key = createHash('sha256').update(`tamorlink-bench-${seed}`).digest().subarray(0, 16);
  const stream = createCipheriv('aes-128-ctr', key, Buffer.alloc(16));
  // Sizes on a logarithmic spread, scaled so they add up to the total within the bounds.
  const weights = Array.from({ length: count }, (_, i) => Math.exp((Math.log(maxBytes / minBytes) * i) / Math.max(1, count - 1)));
  const scale = totalBytes / weights.reduce((sum, w) => sum + w * minBytes, 0);
  const documents = {};
  const files = [];
  for (let i = 0; i < count; i++) {
    const size = Math.max(minBytes, Math.min(maxBytes, Math.round(weights[i] * minBytes * scale)));
    const bytes = stream.update(Buffer.alloc(size));
    const uuid = `gen-${seed}-${pad(i, 4)}`;
    documents[uuid] = served(bytes);
    files.push({ uuid, parentUuid: `alm-generated-${seed}`, name: `Dokument ${i}.bin`, fileType: 'bin', checksum: documents[uuid].checksum, size });
  }
  const manifest = { identifier: `alm-generated-${seed}`, version: '1', path: `data/generated-${seed}/`, files, root: {}, shareConfirmationRequests: false, confirmationTypes: [] };
  return { manifest, documents };
}
