// What the demo server publishes for the home page and the knowledge page: the customer's news
// (one per crew group) and logo, the important documents, the knowledge groups and collections,
// and each demo user's open read-confirmation requests. Manifests and documents take the form
// of `documents.mjs`.
import JSZip from 'jszip';

import { pdfDocument, sha256 } from './documents.mjs';

const LOGO = [
  '<?xml version="1.0" encoding="UTF-8"?>',
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 48 48">',
  '<rect width="48" height="48" rx="6" fill="#0b5394"/>',
  '<path d="M10 32h28l-4-14H14z" fill="#fff"/><circle cx="17" cy="36" r="3" fill="#fff"/><circle cx="31" cy="36" r="3" fill="#fff"/>',
  '</svg>',
].join('\n');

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
    ]),
  ];
  return { almanacs, documents };
}

/** Open requests for the important documents; the first demo user's second one wants a signature. */
function confirmationRequests(important, userIndex) {
  const [rules, changes] = important.files;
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
  return userIndex === 0 ? [request(501, rules, false), request(502, changes, true)] : [request(601, rules, false)];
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
