// What the demo server publishes for the home page and the knowledge page: the customer's news
// (one per crew group) and logo, the important documents, the knowledge groups and collections,
// and each demo user's open read-confirmation requests. Manifests and documents take the form
// of `documents.mjs`.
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

/** The "customer-data" and important-documents almanacs with their documents by uuid. */
export async function demoHomeDocuments() {
  const documents = {};
  const manifest = (identifier, path, files) => ({ identifier, version: '1', path, files, root: { uuid: identifier }, shareConfirmationRequests: false, confirmationTypes: [] });
  const file = (almanac, uuid, name, bytes) => {
    documents[uuid] = { bytes, checksum: sha256(bytes), size: bytes.length, timetable: false };
    return { uuid, parentUuid: almanac, name, fileType: name.slice(name.lastIndexOf('.') + 1), checksum: documents[uuid].checksum, size: bytes.length };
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
