// What the demo server publishes of documents: the customer's news (one per crew group) and
// logo, the important documents, the knowledge groups and collections, and each demo user's
// open read-confirmation requests. File contents are kept by checksum (SHA-256 of the content).
import { createHash } from 'node:crypto';

const checksum = (content) => createHash('sha256').update(content, 'utf8').digest('hex');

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
  importantDocumentsPath: 'documents/important',
  newsFilename: 'news_{usergroup}.html',
  logoFilename: 'logo.svg',
});

function entry(almanac, uuid, name, content, fileType = name.split('.').pop()) {
  return { uuid, parentUuid: almanac, name, fileType, checksum: checksum(content), size: Buffer.byteLength(content), content };
}

export function demoDocuments() {
  const customerData = [
    entry('customer-data', 'news-north', 'news_crew-north.html', news('crew-north', ['Baustelle Nordring ab Montag.', 'Neue Funkkanäle im Bezirk Nord.'])),
    entry('customer-data', 'news-south', 'news_crew-south.html', news('crew-south', ['Fahrplanwechsel am Sonntag.', 'Werkstatt Süd wieder geöffnet.'])),
    entry('customer-data', 'logo', 'logo.svg', LOGO),
  ];
  const important = [
    entry('important-documents', 'safety-rules', 'Sicherheitsregeln.txt', 'Sicherheitsregeln für das Fahrpersonal.\n'),
    entry('important-documents', 'timetable-changes', 'Fahrplanänderungen.txt', 'Fahrplanänderungen dieser Woche.\n'),
  ];
  const knowledgeGroups = [
    { id: 1, name: 'Strecken Nord' },
    { id: 2, name: 'Strecken Süd' },
  ];
  const knowledges = [
    { id: 11, name: 'Nordring', syncKnowledgeGroupId: 1, path: 'knowledge/strecken-nord/nordring', users: [1001] },
    { id: 12, name: 'Hafenbahn', syncKnowledgeGroupId: 1, path: 'knowledge/strecken-nord/hafenbahn', users: [] },
    { id: 21, name: 'Talstrecke', syncKnowledgeGroupId: 2, path: 'knowledge/strecken-sued/talstrecke', users: [1002] },
  ];
  return {
    almanacs: [
      { identifier: 'customer-data', version: '1', path: 'customer-data/', files: customerData },
      { identifier: 'important-documents', version: '1', path: 'documents/important/', files: important },
    ],
    knowledgeGroups,
    knowledges,
  };
}

/** Open requests for the important documents; the first demo user's second one wants a signature. */
export function demoConfirmationRequests(userIndex) {
  const { almanacs } = demoDocuments();
  const [rules, changes] = almanacs[1].files;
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
    ? [request(501, rules, false), request(502, changes, true)]
    : [request(601, rules, false)];
}
