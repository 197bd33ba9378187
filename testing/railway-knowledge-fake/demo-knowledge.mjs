// The demo crew's knowledge over the demo network: segments in every state (the Hamburg – Bremen
// stretch all valid, so some lines have nothing expiring soon), station knowledge with a station
// that cannot be updated and one that is no customer station, loco types with an inactive one and
// one without the flag.
import { DEMO_CUSTOM_LINES, DEMO_SYSTEM_LINES } from './demo-network.mjs';

const DAY = 24 * 60 * 60 * 1000;
const STATES = ['valid', 'endangered', 'expired', 'acquiring', 'none'];

/** The segment between two stations, the same whichever line or direction. */
export const segmentKey = (a, b) => (a < b ? `${a}-${b}` : `${b}-${a}`);

/** Every segment of the demo lines, numbered once. */
export function demoSegments() {
  const segments = new Map();
  for (const line of [...DEMO_SYSTEM_LINES, ...DEMO_CUSTOM_LINES]) {
    for (let i = 1; i < line.stations.length; i++) {
      const key = segmentKey(line.stations[i - 1], line.stations[i]);
      if (!segments.has(key)) segments.set(key, { segmentId: 1000 + segments.size, key });
    }
  }
  return segments;
}

/** A knowledge entry in a state, dated around today. */
export function knowledgeIn(state, today = new Date()) {
  const lastDriven = new Date(today.getTime() - (state === 'expired' ? 400 : 60) * DAY);
  const until = { valid: 300, endangered: 20, expired: -35, acquiring: 0 }[state] ?? 0;
  return { state, lastDriven, until: new Date(today.getTime() + until * DAY) };
}

const bremenStretch = new Set([8, 13, 14, 15, 16, 17, 18]);

function segmentKnowledgeFor(userOffset, segments) {
  const known = {};
  let i = userOffset;
  for (const [key, { segmentId }] of segments) {
    const [a, b] = key.split('-').map(Number);
    const state = bremenStretch.has(a) && bremenStretch.has(b) ? 'valid' : STATES[i++ % STATES.length];
    if (state !== 'none') known[segmentId] = knowledgeIn(state);
  }
  return known;
}

export function demoKnowledge() {
  const segments = demoSegments();
  return {
    segments,
    segmentKnowledge: { 1001: segmentKnowledgeFor(0, segments), 1002: segmentKnowledgeFor(2, segments) },
    customerStations: [
      { station: 1, canBeUpdated: true },
      { station: 3, canBeUpdated: true },
      { station: 8, canBeUpdated: true },
      { station: 18, canBeUpdated: false },
    ],
    stationKnowledge: {
      1001: { 1: knowledgeIn('valid'), 3: knowledgeIn('endangered'), 18: knowledgeIn('expired'), 17: knowledgeIn('valid') },
      1002: { 8: knowledgeIn('endangered'), 1: knowledgeIn('expired') },
    },
    locoTypes: [
      { id: 1, locoTypeShort: 'BR 101', locoTypeLong: 'Elektrolokomotive 101', active: true },
      { id: 2, locoTypeShort: 'BR 112', locoTypeLong: 'Elektrolokomotive 112', active: true },
      { id: 3, locoTypeShort: 'BR 218', locoTypeLong: 'Diesellokomotive 218', active: false },
      { id: 4, locoTypeShort: 'BR 232', locoTypeLong: '' },
      { id: 5, locoTypeShort: 'BR 146', locoTypeLong: 'Elektrolokomotive 146', active: true },
    ],
    locoTypeKnowledge: {
      1001: { 1: knowledgeIn('valid'), 5: knowledgeIn('endangered'), 3: knowledgeIn('expired') },
      1002: { 2: knowledgeIn('valid') },
    },
  };
}
