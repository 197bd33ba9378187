// The demo's driver advisory: a scripted sequence that the advisory proxy plays for any bound
// train, each step for a few fetches: a constant speed, coasting towards a level crossing, the
// maximum speed, following a train with occupied sections on both sides, and no advice at all.

import { withUserOptions } from './demo-data.mjs';

const free = {};
const sections = (occupied = {}) => Array.from({ length: 5 }, (_, index) => occupied[index] ?? free);

export const DEMO_ADVISORY_SEQUENCE = [
  {
    dasC: { constantSpeedAdvice: { reasonCode: 'energyOptimisation', optimalSpeed: 80, location: 'Hafenkante(km 12,4)' } },
    farsightRearview: { farsight: sections({ 2: { trainCategory: 'RE', averageSpeed: 120, distance: 2300, lzbOrEtcsLead: true } }), rearview: sections() },
  },
  {
    dasC: { coastingAdvice: { reasonCode: 'trainCrossing', optimalSpeed: 60, location: 'Mühlenweg  (Bahnübergang km 14,1)' } },
    farsightRearview: { farsight: sections({ 1: { trainCategory: 'RE', averageSpeed: 90, distance: 1450 } }), rearview: sections({ 4: { trainCategory: 'GZ', averageSpeed: 70, distance: 3800 } }) },
  },
  {
    dasC: { constantSpeedAdvice: { reasonCode: 'timeSupplementRequired', optimalSpeed: 999, location: 'Wendekreis' } },
    farsightRearview: { farsight: sections(), rearview: sections({ 3: { trainCategory: 'GZ', averageSpeed: 80, distance: 2900 } }) },
  },
  {
    dasC: { constantSpeedAdvice: { reasonCode: 'followTrain', optimalSpeed: 40, location: 'Einfahrt Wendekreis (Gleis 2)' } },
    farsightRearview: {
      farsight: sections({ 0: { trainCategory: 'S', averageSpeed: 30, distance: 640, lzbOrEtcsLead: true }, 3: { trainCategory: 'RE' } }),
      rearview: sections({ 1: { trainCategory: 'ICE', averageSpeed: 160, distance: 5200, lzbOrEtcsLead: true } }),
    },
  },
  { dasC: null, farsightRearview: { farsight: sections(), rearview: sections() } },
];

/** The advisory's settings in a data set: seconds between fetches, fetches per step, how long advice holds. */
export function demoAdvisoryData() {
  return { pollInterval: 2, fetchesPerStep: 3, validityMs: 30_000, sequence: DEMO_ADVISORY_SEQUENCE };
}

/** The data set with the advisory enabled for every user. */
export function withAdvisoryDemo(data) {
  return { ...withUserOptions(data, { enableDriveAdvisory: true }), advisory: demoAdvisoryData() };
}

export function demoAdvisoryBanner() {
  return '  Driver advisory:       any train, a changing sequence every 2 s';
}
