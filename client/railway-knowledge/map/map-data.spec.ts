import { describe, expect, it } from 'vitest';
import * as L from 'leaflet';

import { knowledgeTileUrl } from './knowledge-base-layer';
import { knowledgeMapGroups, mapEntryTooltip } from './user-knowledge.store';

const entry = (validity: string, coordinates: unknown[] = [[54.3, 10.1], [54.4, 10.2]]) => ({
  coordinates,
  validity,
  fromStationName: 'A',
  toStationName: 'B',
  railwaySystemName: 'N',
  railwaySystemLineName: 'L1',
});

const lines = (entries: ReturnType<typeof entry>[]) => {
  const [group] = knowledgeMapGroups(entries);
  return { group: group!, lines: group!.featureGroup.getLayers() as L.Polyline[] };
};

describe('the knowledge map', () => {
  it.each([
    ['valid', 'greenyellow'],
    ['endangered', 'orange'],
    ['expired', 'red'],
    ['acquiring', '#f930f4'],
    ['unknown', '#3388ff'],
  ])('draws %s in %s, 5 px wide', (validity, colour) => {
    const { lines: drawn } = lines([entry(validity)]);
    expect([drawn[0]!.options.color, drawn[0]!.options.weight]).toEqual([colour, 5]);
  });

  it('gives the tooltip "from - to (network - line)" and one group behind the rest that sets the view', () => {
    const { group, lines: drawn } = lines([entry('valid')]);
    expect(mapEntryTooltip(entry('valid'))).toBe('A - B (N - L1)');
    expect(drawn[0]!.getTooltip()?.getContent()).toBe('A - B (N - L1)');
    expect([group.bringToBack, group.useBounds]).toEqual([true, true]);
  });

  it('leaves out entries whose points are not pairs of finite numbers and draws the rest', () => {
    const { lines: drawn } = lines([entry('valid', [[1, 2], [Number.NaN, 3]]), entry('expired', [[1, 2, 3]]), entry('endangered', ['x']), entry('acquiring')]);
    expect(drawn.map((line) => line.options.color)).toEqual(['#f930f4']);
    expect(lines([]).lines).toEqual([]);
  });

  it.each([
    { dark: false, url: 'https://tiles.example/transport/{z}/{x}/{y}.png?apikey=k1' },
    { dark: true, url: 'https://tiles.example/transport-dark/{z}/{x}/{y}.png?apikey=k1' },
  ])('takes the railway tiles with the key, dark $dark', ({ dark, url }) => {
    expect(knowledgeTileUrl('https://tiles.example', 'k1', dark)).toBe(url);
  });
});
