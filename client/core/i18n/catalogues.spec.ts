import { describe, expect, it } from 'vitest';

import { TEST_CATALOGUES } from '../../testing/test-texts';

type Tree = { [name: string]: string | Tree };

function leaves(tree: Tree, prefix = ''): [string, string][] {
  return Object.entries(tree).flatMap(([name, value]) =>
    typeof value === 'string' ? [[prefix + name, value] as [string, string]] : leaves(value, `${prefix}${name}.`),
  );
}

const placeholders = (text: string) =>
  [...text.matchAll(/\{\{\s*([^{}\s]+)\s*\}\}/g)].map((match) => match[1]).sort();

describe('the text catalogues', () => {
  const en = leaves(TEST_CATALOGUES.en as Tree);
  const de = leaves(TEST_CATALOGUES.de as Tree);

  it('hold the same groups in the same order and the same keys', () => {
    expect(Object.keys(TEST_CATALOGUES.de)).toEqual(Object.keys(TEST_CATALOGUES.en));
    expect(de.map(([key]) => key).sort()).toEqual(en.map(([key]) => key).sort());
  });

  it('use the same placeholders for each key', () => {
    const german = new Map(de);
    const differing = en
      .filter(([key, text]) => placeholders(text).join() !== placeholders(german.get(key) ?? '').join())
      .map(([key]) => key);
    expect(differing).toEqual([]);
  });

  it('hold only texts, none of them empty (an empty text would show as its key)', () => {
    const bad = [...en, ...de].filter(([, text]) => typeof text !== 'string' || text.trim() === '');
    expect(bad).toEqual([]);
  });

  it('write every placeholder with two braces on each side', () => {
    const broken = [...en, ...de].filter(([, text]) => text.replace(/\{\{\s*[^{}\s]+\s*\}\}/g, '').match(/[{}]/));
    expect(broken).toEqual([]);
  });
});
