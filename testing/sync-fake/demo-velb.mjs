// The demo's VLB order platform: two railway companies' access data in the client configuration
// and one train, 4711, with the same three orders on any date: a long one to read to its end,
// a revoked one and one already confirmed.

import { withUserOptions } from './demo-data.mjs';

export const DEMO_VELB_TRAIN = '4711';

const paragraphs = (count) =>
  Array.from({ length: count }, (_, i) => `<p>Abschnitt ${i + 1}: Zwischen Hafenkante und Wendekreis ist mit höchstens 40 km/h zu fahren; auf Signale der Baustelle achten.</p>`).join('');

export function demoVelbEntries() {
  return [
    { companyCode: 'NBE', companyName: 'Nordbahn Eisenbahngesellschaft', createdAt: '2026-01-05T08:00:00Z', userId: 'demo-1001', signature: 'ZGVtby1zaWduYXR1cmUtbmJl', default: true },
    { companyCode: 'HVB', companyName: 'Hafenverkehrsbetriebe', createdAt: '2026-02-11T08:00:00Z', userId: 'demo-1001', signature: 'ZGVtby1zaWduYXR1cmUtaHZi', default: false },
  ];
}

export function demoVelbData() {
  return {
    entries: demoVelbEntries(),
    trains: {
      [DEMO_VELB_TRAIN]: {
        styling: 'body { font-family: sans-serif; } h1 { font-size: 1.3em; }',
        orders: [
          { id: 'befehl-1', html: `<h1>Befehl 1: Langsamfahrstelle</h1>${paragraphs(40)}<p>Ende des Befehls.</p>` },
          { id: 'befehl-2', html: '<h1>Befehl 2: Gleissperrung</h1><p>Gleis 2 in Mühlenweg ist gesperrt.</p>', isRevoked: true },
          { id: 'befehl-3', html: '<h1>Befehl 3: Vorsicht am Bahnübergang</h1><p>Bahnübergang km 12,4 mit Achtungspfiff befahren.</p>', isAcknowledged: true },
        ],
      },
    },
    lists: {},
  };
}

/** The demo banner's line: the trains to enter on the VLB page. */
export function demoVelbBanner(velb) {
  return `  VLB digital order:     train ${Object.keys(velb?.trains ?? {}).join(', ')}, any date`;
}

/** The data set with the platform, its configuration and the page enabled for every user. */
export function withVelbDemo(data, url = 'https://dop.tamorlink.test') {
  const configuration = { ...(data.clientConfiguration ?? {}), velbDigitalOrder: { url, mode: 'demo', accessData: demoVelbEntries() } };
  return { ...withUserOptions(data, { enableDigitalOrder: true }), clientConfiguration: configuration, velb: demoVelbData() };
}
