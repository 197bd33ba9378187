// The railway-knowledge demo: the backend's own record of each demo crew member (keyed by the
// sync fake's user id), four rail networks, the line groups of the route-knowledge page, the
// demo network and the crew's knowledge over it.
import { demoKnowledge } from './demo-knowledge.mjs';
import { demoTrackedRides } from './demo-tracked-rides.mjs';
import { DEMO_CUSTOM_LINES, DEMO_GROUP_LINES, DEMO_STATIONS, DEMO_SYSTEM_LINES, DEMO_VIDEOS } from './demo-network.mjs';

/** @typedef {'none' | 'read' | 'write' | 'create'} Right */

const rights = ({ railwayKnowledge = 'none', stationKnowledge = 'none', locoTypeKnowledge = 'none' }) => ({
  admin: 'none',
  overview: 'read',
  general: 'read',
  railwayKnowledge,
  stationKnowledge,
  locoTypeKnowledge,
});

export function demoRailwayKnowledge() {
  return {
    users: {
      1001: { firstName: 'Dana', lastName: 'Demo', email: 'demo@tamorlink.test', language: 'de', userRights: rights({ railwayKnowledge: 'create', stationKnowledge: 'create', locoTypeKnowledge: 'write' }) },
      1002: { firstName: 'Emil', lastName: 'Example', email: 'demo2@tamorlink.test', language: 'en', userRights: rights({ railwayKnowledge: 'write', stationKnowledge: 'read', locoTypeKnowledge: 'create' }) },
    },
    railwaySystems: [
      { id: 11, name: 'Nordnetz', shortName: 'NN', systemIdentifier: 'DE-NN' },
      { id: 12, name: 'Hafenbahn', shortName: 'HB', systemIdentifier: 'DE-HB' },
      { id: 13, name: 'Anschlussbahn Süd', systemIdentifier: 'DE-AS' },
      { id: 14, name: 'Bergstrecke', shortName: 'bs', systemIdentifier: 'DE-BS' },
    ],
    lineGroups: [
      { id: 101, name: 'Eigene Strecken Nord', customLine: true },
      { id: 102, name: 'Eigene Strecken Süd', customLine: true },
      { id: 201, name: 'Nordnetz Hauptstrecken', customLine: false, railwaySystemId: 11 },
      { id: 202, name: 'Hafenbahn Gleise', customLine: false, railwaySystemId: 12 },
      { id: 299, name: 'Ohne Streckennetz', customLine: false },
    ],
    network: {
      stations: DEMO_STATIONS.map((station) => ({ ...station })),
      systemLines: DEMO_SYSTEM_LINES,
      customLines: DEMO_CUSTOM_LINES,
      groupLines: DEMO_GROUP_LINES,
      videos: DEMO_VIDEOS,
    },
    ...demoKnowledge(),
    trackedRides: demoTrackedRides(),
  };
}
