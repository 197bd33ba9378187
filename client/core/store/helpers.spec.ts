import { describe, expect, it } from 'vitest';

import { jsonEqual } from './json-equal';
import { pickSortedByName } from './pick-sorted-by-name';

describe('jsonEqual', () => {
  it.each([
    { a: { x: 1, y: [2] }, b: { x: 1, y: [2] }, equal: true },
    { a: { x: 1, y: 2 }, b: { y: 2, x: 1 }, equal: false },
    { a: { x: undefined }, b: {}, equal: true },
    { a: [1, 2], b: [2, 1], equal: false },
  ])('$a and $b: $equal', ({ a, b, equal }) => {
    expect(jsonEqual(a, b)).toBe(equal);
  });
});

describe('pickSortedByName', () => {
  const lines = {
    a: { name: 'zürich' },
    b: { name: 'Bern' },
    c: { name: 'basel' },
    d: { name: 'Zurich' },
  };

  it('picks the given keys, skips missing ones and sorts by name ignoring case and accents', () => {
    const picked = pickSortedByName(lines, ['a', 'missing', 'b', 'c', 'constructor']);

    expect(picked.map((line) => line.name)).toEqual(['basel', 'Bern', 'zürich']);
  });

  it.each([
    { kind: 'record', values: { a: null, b: { name: 'Bern' }, c: undefined } },
    { kind: 'map', values: new Map([['a', null], ['b', { name: 'Bern' }], ['c', undefined]]) },
  ])('skips keys whose value is null or undefined in a $kind', ({ values }) => {
    expect(pickSortedByName(values, ['a', 'b', 'c']).map((line) => line.name)).toEqual(['Bern']);
  });

  it('keeps the given order for names that differ only in case or accents', () => {
    expect(pickSortedByName(lines, ['a', 'd']).map((l) => l.name)).toEqual(['zürich', 'Zurich']);
    expect(pickSortedByName(lines, ['d', 'a']).map((l) => l.name)).toEqual(['Zurich', 'zürich']);
  });

  it('gives nothing for an absent map', () => {
    expect(pickSortedByName(undefined, ['a'])).toEqual([]);
  });
});
