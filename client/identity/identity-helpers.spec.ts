import { describe, expect, it } from 'vitest';

import { cloneMapValues, folderKind, normalizeTitle, resolvePlaceholders, stripConfirmationFields } from './identity-helpers';
import { PageType } from './predefined-pages';

describe('identity helpers', () => {
  it.each([
    { path: '', user: { id: 1 }, expected: undefined },
    { path: '{usergroup}/{userid}/{userlang}/{userid}', user: { id: 42, syncGroupName: 'g', lang: 'de' }, expected: 'g/42/de/42' },
    { path: 'x/{usergroup}', user: { id: 42, syncGroupName: 'a{userid}' }, expected: 'x/a42' },
    { path: '{userlang}-{usergroup}', user: { id: 42 }, expected: '-' },
  ])('resolves "$path"', ({ path, user, expected }) => {
    expect(resolvePlaceholders(path, user)).toBe(expected);
  });

  it.each([
    { title: 'Plan', fallback: 'Plan EN', expected: { de: 'Plan', en: 'Plan EN' } },
    { title: 'Plan', fallback: undefined, expected: { de: 'Plan', en: 'Plan' } },
    { title: { de: 'a', en: 'b' }, fallback: 'x', expected: { de: 'a', en: 'b' } },
    { title: undefined, fallback: 'x', expected: undefined },
  ])('normalises the title $title', ({ title, fallback, expected }) => {
    expect(normalizeTitle(title, fallback)).toEqual(expected);
  });

  it('tells the folder kind: user before group', () => {
    expect(['{usergroup}/{userid}', '{usergroup}', 'all', undefined].map(folderKind)).toEqual([
      PageType.ReceiveForMe,
      PageType.ReceiveForGroup,
      PageType.ReceiveForEveryone,
      PageType.ReceiveForEveryone,
    ]);
  });

  it('clones map values one level deep and keeps the key order', () => {
    const inner = { deep: [1] };
    const source = new Map([['b', { n: 1, inner }], ['a', { n: 2, inner }]]);
    const copy = cloneMapValues(source);
    copy.get('b')!.n = 9;

    expect([[...copy.keys()], source.get('b')!.n, copy.get('a')!.inner === inner, cloneMapValues(undefined).size]).toEqual([['b', 'a'], 1, true, 0]);
  });

  it('strips confirmation fields from a copy only when there are any', () => {
    const plain = { uuid: 'u' };
    const marked = { uuid: 'u', needsConfirmation: true, confirmationRequest: { id: 1 } };

    expect([stripConfirmationFields(plain) === plain, stripConfirmationFields(marked), 'needsConfirmation' in marked]).toEqual([true, { uuid: 'u' }, true]);
  });
});
