// What the demo server adds for the document lists and the search: a second folder page for
// everyone (the operations manual, folders three deep and a few hundred small files, so paging and
// search show), the timetable page, a knowledge collection, two web pages (one for the system
// browser), tags and validity dates. Manifests and documents take the form of `documents.mjs`.
import { pdfDocument, sha256 } from './documents.mjs';

/** The identity pages the lists add to the demo identity. */
export const demoListPages = () => [
  // Timetables are downloaded when opened; a removed one can be fetched again.
  { id: 'timetables', type: 'folder', title: { de: 'Fahrpläne', en: 'Timetables' }, config: { path: 'trainschedules/de' } },
  { id: 'handbook', type: 'folder', title: { de: 'Betriebshandbuch', en: 'Operations manual' }, config: { path: 'documents/handbook' } },
  { id: 'kn', type: 'knowledge', title: { de: 'Kenntnisse', en: 'Knowledge' } },
  { id: 'web-intranet', type: 'web', title: { de: 'Intranet', en: 'Intranet' }, config: { url: 'https://intranet.tamorlink.test/' } },
  {
    id: 'web-timetable',
    type: 'web',
    title: { de: 'Fahrplanauskunft', en: 'Timetable information' },
    config: { url: 'https://fahrplan.tamor-sync.test/auskunft', openWithSystemBrowser: true },
  },
];

const TAGS = [
  { name: 'Neu', color: 'ffd54f' },
  { name: 'Wichtig', color: 'c62828', textColor: '#ffffff' },
  { name: 'Entwurf', color: 'b0bec5' },
];
const CHAPTERS = ['Allgemeines', 'Betrieb', 'Fahrzeuge', 'Sicherheit'];
const SECTIONS = ['Grundlagen', 'Regeln', 'Sonderfälle'];
const TOPICS = ['Bremsprobe', 'Rangieren', 'Signale', 'Störungen', 'Funk'];

/** The manual's and the knowledge collection's almanacs with their documents by uuid. */
export async function demoListDocuments(today = new Date()) {
  const documents = {};
  const text = (value) => Buffer.from(value, 'utf8');
  const served = (bytes) => ({ bytes, checksum: sha256(bytes), size: bytes.length, timetable: false });
  const day = (offset) => new Date(Date.UTC(today.getFullYear(), today.getMonth(), today.getDate() + offset)).toISOString();

  const files = [];
  const folder = (uuid, parentUuid, name) => files.push({ uuid, parentUuid, name, fileType: 'dir', size: 0 });
  const file = (uuid, parentUuid, name, bytes, extra = {}) => {
    documents[uuid] = served(bytes);
    const fileType = name.slice(name.lastIndexOf('.') + 1).toLowerCase();
    files.push({ uuid, parentUuid, name, fileType, checksum: documents[uuid].checksum, size: bytes.length, ...extra });
  };
  let n = 0;
  for (const [c, chapter] of CHAPTERS.entries()) {
    const chapterUuid = `hb-${c}`;
    folder(chapterUuid, 'alm-handbook', chapter);
    for (const [s, section] of SECTIONS.entries()) {
      const sectionUuid = `${chapterUuid}-${s}`;
      folder(sectionUuid, chapterUuid, section);
      for (const [t, topic] of TOPICS.entries()) {
        const topicUuid = `${sectionUuid}-${t}`;
        folder(topicUuid, sectionUuid, topic);
        for (let i = 1; i <= 4; i++) {
          n++;
          const name = `${topic} ${chapter} ${String(i).padStart(2, '0')}.txt`;
          // Every seventh carries a tag, every fifth a validity.
          const extra = {
            ...(n % 7 === 0 ? { tags: [TAGS[n % TAGS.length]] } : {}),
            ...(n % 5 === 0 ? { validFrom: day(-30), ...(n % 10 === 0 ? { validTo: day(60) } : {}) } : {}),
          };
          file(`${topicUuid}-${i}`, topicUuid, name, text(`${chapter} / ${section} / ${topic}, Abschnitt ${i}.\n`), extra);
        }
      }
    }
  }
  file('hb-intro', 'alm-handbook', 'Einführung Betriebshandbuch.pdf', await pdfDocument('Einführung Betriebshandbuch'), {
    tags: [TAGS[1], TAGS[0]],
    validFrom: day(-10),
    validTo: day(365),
  });

  const knowledgeFiles = [];
  const knowledge = (uuid, name, bytes) => {
    documents[uuid] = served(bytes);
    knowledgeFiles.push({ uuid, parentUuid: 'alm-kn-nordring', name, fileType: 'pdf', checksum: documents[uuid].checksum, size: bytes.length });
  };
  knowledge('kn-nordring-map', 'Nordring Streckenbuch.pdf', await pdfDocument('Nordring Streckenbuch'));
  knowledge('kn-nordring-changes', 'Nordring Änderungen.pdf', await pdfDocument('Nordring Änderungen'));

  const manifest = (identifier, path, list, published = {}) => ({
    identifier,
    version: '1',
    path,
    files: list,
    root: { uuid: identifier },
    shareConfirmationRequests: false,
    confirmationTypes: [],
    ...published,
  });
  return {
    almanacs: [
      manifest('alm-handbook', 'data/documents/handbook/', files),
      // The subscribers of the collection (demo-documents.mjs) get it.
      manifest('alm-kn-nordring', 'data/knowledge/strecken-nord/nordring/', knowledgeFiles, { users: [1001] }),
    ],
    documents,
  };
}

/** The data set with the lists' almanacs and pages added to every user's identity. */
export async function withListData(data) {
  const { almanacs, documents } = await demoListDocuments();
  return {
    ...data,
    almanacs: [...(data.almanacs ?? []), ...almanacs],
    documents: { ...data.documents, ...documents },
    users: (data.users ?? []).map((user) =>
      user.identity ? { ...user, identity: { ...user.identity, pages: [...(user.identity.pages ?? []), ...demoListPages()] } } : user,
    ),
  };
}
