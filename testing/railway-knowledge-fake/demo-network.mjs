// The demo rail network: 18 stations on three lines that meet at two junctions (Neumünster and
// Hamburg Hbf), a transfer point, and the lines of the route-knowledge page drawn over it. All
// of it lies in the tile service's region.

const at = (id, idCode, name, latitude, longitude) => ({ id, idCode, name, latitude, longitude });

export const DEMO_STATIONS = [
  at(1, 'AK', 'Kiel Hbf', 54.3150, 10.1319),
  at(2, 'ABDH', 'Bordesholm', 54.1770, 10.0230),
  at(3, 'ANM', 'Neumünster', 54.0745, 9.9690),
  at(4, 'AWT', 'Wrist', 53.9330, 9.7460),
  at(5, 'AEL', 'Elmshorn', 53.7530, 9.6530),
  at(6, 'APB', 'Pinneberg', 53.6610, 9.8000),
  at(7, 'ADF', 'Hamburg Dammtor', 53.5610, 9.9890),
  at(8, 'AH', 'Hamburg Hbf', 53.5530, 10.0070),
  at(9, 'ASEG', 'Bad Segeberg', 53.9380, 10.3110),
  at(10, 'AOL', 'Bad Oldesloe', 53.8090, 10.3760),
  at(11, 'ABGH', 'Bargteheide', 53.7290, 10.2660),
  at(12, 'AAHR', 'Ahrensburg', 53.6700, 10.2380),
  at(13, 'AHAR', 'Hamburg-Harburg', 53.4560, 9.9910),
  at(14, 'ABZ', 'Buchholz (Nordheide)', 53.3270, 9.8690),
  at(15, 'ATS', 'Tostedt', 53.2840, 9.7140),
  at(16, 'HROT', 'Rotenburg (Wümme)', 53.1110, 9.4040),
  at(17, 'HVE', 'Verden (Aller)', 52.9230, 9.2350),
  at(18, 'HB', 'Bremen Hbf', 53.0830, 8.8130),
  at(19, 'XKN', 'StrUeb Kiel-Nord', 54.3400, 10.1200),
];

/** Lines of the rail networks, their stations in travel order. */
export const DEMO_SYSTEM_LINES = [
  { id: 501, name: 'Nordbahn', railwaySystemId: 11, stations: [1, 2, 3, 4, 5, 6, 7, 8] },
  { id: 502, name: 'Ostseebahn', railwaySystemId: 11, stations: [3, 9, 10, 11, 12, 8] },
  { id: 503, name: 'Hafenbahn', railwaySystemId: 12, stations: [8, 13, 14, 15, 16, 17, 18] },
  { id: 504, name: 'Hafenbahn Süd', railwaySystemId: 12, stations: [13, 14, 15] },
];

/** The crew's own route-knowledge lines over the same tracks. */
export const DEMO_CUSTOM_LINES = [
  { id: 601, name: 'Kiel – Hamburg', stations: [1, 2, 3, 4, 5, 6, 7, 8] },
  { id: 602, name: 'Neumünster – Hamburg über Bad Oldesloe', stations: [3, 9, 10, 11, 12, 8] },
  { id: 603, name: 'Hamburg – Bremen', stations: [8, 13, 14, 15, 16, 17, 18] },
  { id: 604, name: 'Kiel – Bad Oldesloe', stations: [1, 2, 3, 9, 10] },
];

/** Which lines the groups hold. */
export const DEMO_GROUP_LINES = {
  101: [601, 602, 604],
  102: [603, 602],
  201: [501, 502],
  202: [503, 504],
  299: [501, 503],
};

/** Route videos: a segment of the Nordbahn has one, the Kiel approach two. */
export const DEMO_VIDEOS = [
  { id: 'v-kiel-bordesholm', name: 'Einfahrt Kiel', from: 1, to: 2, line: 501 },
  { id: 'v-kiel-bordesholm-night', name: 'Einfahrt Kiel bei Nacht', from: 1, to: 2, line: 501 },
  { id: 'v-neumuenster-wrist', name: 'Neumünster – Wrist', from: 3, to: 4, line: 501 },
];
