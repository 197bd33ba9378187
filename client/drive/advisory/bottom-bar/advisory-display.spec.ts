import { describe, expect, it } from 'vitest';

import type { SectionBlock } from '../drive-advisory-records';
import {
  adviceClasses,
  bottomText,
  currentAdvice,
  labelledSection,
  placeText,
  reasonIcon,
  sectionsOf,
  speedText,
  stillValid,
  textOffset,
  topText,
} from './advisory-display';

const NOW = Date.parse('2026-12-16T10:00:00Z');
const LATER = '2026-12-16T10:00:01Z';
const EARLIER = '2026-12-16T09:59:59Z';
const constant = { optimalSpeed: 80, endValidity: LATER };
const coasting = { optimalSpeed: 60, reasonCode: 'energyOptimisation' };

describe('the advice on screen', () => {
  it.each([
    ['no advice at all', undefined, undefined],
    ['the constant speed before coasting', { constantSpeedAdvice: constant, coastingAdvice: coasting }, constant],
    ['coasting alone', { coastingAdvice: coasting }, coasting],
    ['constant speed whose validity passed, even beside coasting', { constantSpeedAdvice: { ...constant, endValidity: EARLIER }, coastingAdvice: coasting }, undefined],
    ['advice valid until exactly now', { constantSpeedAdvice: { endValidity: '2026-12-16T10:00:00Z' } }, undefined],
    ['advice whose validity does not parse', { constantSpeedAdvice: { endValidity: 'tomorrow' } }, undefined],
    ['advice with a zone offset', { constantSpeedAdvice: { endValidity: '2026-12-16T11:00:01+01:00' } }, { endValidity: '2026-12-16T11:00:01+01:00' }],
  ])('%s', (_name, dasC, expected) => expect(currentAdvice(dasC, NOW)).toEqual(expected));

  it('blanks on the tick the validity passes', () => {
    expect([stillValid(LATER, NOW), stillValid(LATER, NOW + 1000), stillValid(undefined, NOW + 1e9)]).toEqual([true, false, true]);
  });
});

describe('the sections on each side', () => {
  const data = { endValidity: LATER, farsight: [{ trainCategory: 'RE' }, null], rearview: [null, { trainCategory: 'ICE' }] };

  it.each([
    ['ahead as sent', data, 'farsight', NOW, [{ trainCategory: 'RE' }, null]],
    ['behind reversed', data, 'rearview', NOW, [{ trainCategory: 'ICE' }, null]],
    ['five empty ones once the validity passed', data, 'rearview', NOW + 1000, [null, null, null, null, null]],
    ['five empty ones without a list', { endValidity: LATER }, 'farsight', NOW, [null, null, null, null, null]],
    ['five empty ones without data', undefined, 'farsight', NOW, [null, null, null, null, null]],
  ] as const)('%s', (_name, given, direction, now, expected) => expect(sectionsOf(given, direction, now)).toEqual(expected));
});

describe('the advice box', () => {
  it.each([
    ['trainCrossing', '/assets/k3v3-icons-colourable/drive-advisory-train-crossing.svg'],
    ['timeSupplementRequired', '/assets/k3v3-icons-colourable/drive-advisory-time-supplement-required.svg'],
    ['followTrain', '/assets/k3v3-icons-colourable/drive-advisory-follow-train.svg'],
    ['trainDelayed', undefined],
    ['', undefined],
    [undefined, undefined],
    ['../../secret', undefined],
    ['train/Crossing', undefined],
    ['zug%2Fx', undefined],
  ])('reason %j shows the icon %j', (code, icon) => expect(reasonIcon(code)).toBe(icon));

  it.each([
    [80, '80'],
    [999, 'VMax'],
    [0, undefined],
    [undefined, undefined],
  ])('speed %j reads %j', (speed, text) => expect(speedText(speed)).toBe(text));

  it.each([
    ['Hafenkante(km 12,4)', 'Hafenkante (km 12,4)'],
    ['Hafenkante \t  (km 12,4)  (Gleis 2)', 'Hafenkante (km 12,4) (Gleis 2)'],
    ['Mühlenweg  Ost', 'Mühlenweg  Ost'],
    ['(km 3)', ' (km 3)'],
    ['', ''],
    [undefined, ''],
  ])('place %j reads %j', (location, text) => expect(placeText(location)).toBe(text));

  it('reads a long run of blanks without a parenthesis in one pass', () => {
    const blanks = ' '.repeat(200_000);
    expect(placeText(`a${blanks}b`)).toBe(`a${blanks}b`);
  });

  it.each([
    [true, true, true, { icon: undefined, speed: undefined }],
    [true, false, true, { icon: 'no-speed', speed: undefined }],
    [true, false, false, { icon: 'reason-only', speed: undefined }],
    [false, true, true, { icon: undefined, speed: 'no-reason' }],
    [false, true, false, { icon: undefined, speed: 'speed-only' }],
  ])('icon %s, speed %s, place %s: classes %j', (icon, speed, place, classes) => expect(adviceClasses(icon, speed, place)).toEqual(classes));
});

describe('the labelled section and its texts', () => {
  const free: SectionBlock = {};
  const re: SectionBlock = { trainCategory: 'RE', averageSpeed: 120, distance: 1234, lzbOrEtcsLead: true };
  const ice: SectionBlock = { trainCategory: 'ICE', averageSpeed: 0, distance: 0 };

  it.each([
    ['ahead: the first occupied', [free, null, re, ice], 'farsight', 2],
    ['behind: the last occupied of the reversed list', [re, free, ice, null], 'rearview', 2],
    ['none occupied', [free, null], 'farsight', undefined],
    ['an empty category is free', [{ trainCategory: '' }], 'rearview', undefined],
  ] as const)('%s', (_name, entries, direction, index) => expect(labelledSection(entries, direction)).toBe(index));

  it.each([
    [re, 'RE 120 KM/H', '1.234 M |LZB|'],
    [ice, 'ICE', ''],
    [{ trainCategory: 'S', distance: 1234567.4 }, 'S', '1.234.567 M'],
    [{ trainCategory: 'S', distance: 950, lzbOrEtcsLead: false }, 'S', '950 M'],
    [undefined, '', ''],
  ])('%j reads %j over %j', (entry, top, bottom) => expect([topText(entry), bottomText(entry)]).toEqual([top, bottom]));

  it.each([
    ['narrower than 150 px: at the start', { rowWidth: 149, textWidth: 20, count: 5, labelled: 4, direction: 'farsight' }, 0],
    ['over the labelled section ahead', { rowWidth: 296, textWidth: 50, count: 5, labelled: 2, direction: 'farsight' }, 120],
    ['behind, counted from the right edge', { rowWidth: 296, textWidth: 50, count: 5, labelled: 4, direction: 'rearview' }, 0],
    ['behind, the third from the right', { rowWidth: 296, textWidth: 50, count: 5, labelled: 2, direction: 'rearview' }, 120],
    ['pulled back so the texts end at the row end', { rowWidth: 296, textWidth: 100, count: 5, labelled: 4, direction: 'farsight' }, 196],
    ['no labelled section', { rowWidth: 296, textWidth: 0, count: 5, labelled: undefined, direction: 'farsight' }, 0],
    ['no sections', { rowWidth: 296, textWidth: 10, count: 0, labelled: undefined, direction: 'farsight' }, 0],
    ['texts wider than the row', { rowWidth: 200, textWidth: 260, count: 5, labelled: 1, direction: 'farsight' }, 0],
  ] as const)('%s', (_name, input, offset) => expect(textOffset(input)).toBe(offset));
});
