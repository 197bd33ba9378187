// What the demo server publishes for the home page and the knowledge page: the customer's news
// (one per crew group) and logo, the important documents, the knowledge groups and collections,
// and each demo user's open read-confirmation requests. Manifests and documents take the form
// of `documents.mjs`.
import JSZip from 'jszip';

import { PNG, pdfDocument, sha256 } from './documents.mjs';
import { reply } from './sync-fake.mjs';

const LOGO = [
  '<?xml version="1.0" encoding="UTF-8"?>',
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 48 48">',
  '<rect width="48" height="48" rx="6" fill="#0b5394"/>',
  '<path d="M10 32h28l-4-14H14z" fill="#fff"/><circle cx="17" cy="36" r="3" fill="#fff"/><circle cx="31" cy="36" r="3" fill="#fff"/>',
  '</svg>',
].join('\n');

// A stored HTML document with a small script of its own; it runs in the viewer's sandbox.
const DEPARTURES = [
  '<!doctype html><html lang="de"><head><meta charset="utf-8"><title>Abfahrtstafel</title></head>',
  '<body><h2>Abfahrten Hauptbahnhof</h2><ul id="list"></ul><p id="clock"></p>',
  '<script>',
  "for (const [time, train] of [['08:12', 'RE 1'], ['08:20', 'RE 2'], ['08:41', 'RB 30']]) {",
  "  const row = document.createElement('li'); row.textContent = time + '  ' + train; document.getElementById('list').appendChild(row);",
  '}',
  "document.getElementById('clock').textContent = 'Stand: ' + new Date().toLocaleTimeString('de-DE');",
  '</script></body></html>',
].join('\n');

/** The loopback page the demo's web-site entry shows. */
export const DEMO_WEBSITE_PATH = '/demo/betriebsinfo.html';
export const DEMO_WEBSITE = [
  '<!doctype html><html lang="de"><head><meta charset="utf-8"><title>Betriebsinfo</title></head>',
  '<body style="font-family: sans-serif"><h1>Betriebsinfo</h1><p>Diese Seite liefert der Demoserver über Loopback aus.</p>',
  "<p id=\"now\"></p><script>document.getElementById('now').textContent = new Date().toISOString();</script></body></html>",
].join('\n');

/** Serves the web page and adds it as a web page to every demo user's identity. */
export function installDemoWebsite(fake) {
  fake.route('GET', DEMO_WEBSITE_PATH, () => reply({ headers: { 'content-type': 'text/html; charset=utf-8' }, body: DEMO_WEBSITE }), 'demoWebsite');
  const page = {
    id: 'web-info',
    type: 'web',
    title: { de: 'Betriebsinfo', en: 'Operations info' },
    config: { url: `https://${fake.serverHost}${DEMO_WEBSITE_PATH}`, openWithSystemBrowser: false },
  };
  for (const user of fake.data.users ?? []) user.identity?.pages?.push(page);
}

const news = (group, lines) =>
  `<!doctype html><html><head><title>News</title></head><body><h2>Neuigkeiten für ${group}</h2><ul>${lines
    .map((line) => `<li>${line}</li>`)
    .join('')}</ul></body></html>`;

/** Identity options the home page reads; the demo identity takes them over. */
export const demoHomeOptions = () => ({
  importantDocumentsPath: 'important-documents',
  newsFilename: 'news_{usergroup}.html',
  logoFilename: 'logo.svg',
});

export const KNOWLEDGE_GROUPS = [
  { id: 1, name: 'Strecken Nord' },
  { id: 2, name: 'Strecken Süd' },
];

/** Each collection's `users` are its subscribers. */
export const demoKnowledges = () => [
  { id: 11, name: 'Nordring', syncKnowledgeGroupId: 1, path: 'knowledge/strecken-nord/nordring', users: [1001] },
  { id: 12, name: 'Hafenbahn', syncKnowledgeGroupId: 1, path: 'knowledge/strecken-nord/hafenbahn', users: [] },
  { id: 21, name: 'Talstrecke', syncKnowledgeGroupId: 2, path: 'knowledge/strecken-sued/talstrecke', users: [1002] },
];

/** A small Word document with one paragraph. */
async function officeDocument(text) {
  const zip = new JSZip();
  zip.file(
    '[Content_Types].xml',
    '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
      '<Default Extension="xml" ContentType="application/xml"/>' +
      '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
  );
  zip.file(
    '_rels/.rels',
    '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
  );
  zip.file(
    'word/document.xml',
    '<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">' +
      `<w:body><w:p><w:r><w:t>${text}</w:t></w:r></w:p></w:body></w:document>`,
  );
  return zip.generateAsync({ type: 'nodebuffer' });
}

/** The "customer-data" and important-documents almanacs with their documents by uuid. */
export async function demoHomeDocuments() {
  const documents = {};
  const manifest = (identifier, path, files) => ({ identifier, version: '1', path, files, root: { uuid: identifier }, shareConfirmationRequests: false, confirmationTypes: [] });
  const file = (almanac, uuid, name, bytes, fileType = name.slice(name.lastIndexOf('.') + 1)) => {
    documents[uuid] = { bytes, checksum: sha256(bytes), size: bytes.length, timetable: false };
    return { uuid, parentUuid: almanac, name, fileType, checksum: documents[uuid].checksum, size: bytes.length };
  };
  const text = (value) => Buffer.from(value, 'utf8');
  const almanacs = [
    manifest('customer-data', 'data/customer-data/', [
      file('customer-data', 'news-north', 'news_crew-north.html', text(news('crew-north', ['Baustelle Nordring ab Montag.', 'Neue Funkkanäle im Bezirk Nord.']))),
      file('customer-data', 'news-south', 'news_crew-south.html', text(news('crew-south', ['Fahrplanwechsel am Sonntag.', 'Werkstatt Süd wieder geöffnet.']))),
      file('customer-data', 'logo', 'logo.svg', text(LOGO)),
    ]),
    manifest('important-documents', 'data/important-documents/', [
      file('important-documents', 'safety-rules', 'Sicherheitsregeln.pdf', await pdfDocument('Sicherheitsregeln')),
      file('important-documents', 'timetable-changes', 'Fahrplanänderungen.pdf', await pdfDocument('Fahrplanänderungen')),
      // Names without an extension and with a slash or colon: opened in another application,
      // they take a safe file name.
      file('important-documents', 'timetable-north', 'Fahrplan 12/26: Nord', await pdfDocument('Fahrplan 12/26: Nord'), 'pdf'),
      file('important-documents', 'duty-roster', 'Dienstplan KW 51: Nord/Süd', await officeDocument('Dienstplan KW 51'), 'docx'),
      // For the viewers: many numbered pages, an image, text, HTML with a script, and a copy of
      // the safety rules whose read confirmation is identical to theirs.
      file('important-documents', 'operating-rules', 'Fahrdienstvorschrift.pdf', await pdfDocument('Fahrdienstvorschrift', 12)),
      file('important-documents', 'route-map', 'Streckenkarte.png', PNG),
      file('important-documents', 'shift-notes', 'Schichtnotizen.txt', text('Übergabe an die Spätschicht:\nWeiche 12 klemmt, Meldung ist raus.\n')),
      file('important-documents', 'departures', 'Abfahrtstafel.html', text(DEPARTURES)),
      file('important-documents', 'safety-rules-copy', 'Sicherheitsregeln (Kopie).pdf', await pdfDocument('Sicherheitsregeln')),
    ]),
  ];
  return { almanacs, documents };
}

/** Open requests for the important documents; the first demo user's second one wants a signature, the third is identical to the first. */
function confirmationRequests(important, userIndex) {
  const [rules, changes] = important.files;
  const rulesCopy = important.files.find((file) => file.uuid === 'safety-rules-copy');
  const request = (requestId, file, signatureRequired) => ({
    requestId,
    uuid: file.uuid,
    name: file.name,
    path: '/',
    checksum: file.checksum,
    confirmationQuestion: 'Haben Sie das Dokument gelesen und verstanden?',
    buttonText: 'Gelesen',
    signatureRequired,
  });
  return userIndex === 0
    ? [request(501, rules, false), request(502, changes, true), request(503, rulesCopy, false)]
    : [request(601, rules, false)];
}

/** The data set with the home page's almanacs, the users' requests and the knowledge collections added. */
export async function withHomeData(data) {
  const { almanacs, documents } = await demoHomeDocuments();
  return {
    ...data,
    almanacs: [...(data.almanacs ?? []), ...almanacs],
    documents: { ...data.documents, ...documents },
    users: (data.users ?? []).map((user, index) => ({ ...user, confirmationRequests: confirmationRequests(almanacs[1], index) })),
    knowledgeGroups: KNOWLEDGE_GROUPS,
    knowledges: demoKnowledges(),
  };
}
