import { describe, expect, it } from 'vitest';

import { decodeBase64Utf8 } from './decode-base64-utf8';
import { normalizePathToSamePrefix } from './synchronization-util';
import { runOf } from './testing/sync-test-bed';

const base64 = (bytes: number[]) => btoa(String.fromCharCode(...bytes));

describe('decodeBase64Utf8', () => {
  it.each([
    { name: 'nothing', input: undefined, text: undefined },
    { name: 'an empty text', input: '', text: undefined },
    { name: 'plain ASCII', input: btoa('Zug 4711'), text: 'Zug 4711' },
    { name: 'UTF-8 umlauts', input: base64([0x46, 0xc3, 0xbc, 0x72, 0x74, 0x68]), text: 'Fürth' },
    { name: 'a four-byte character', input: base64([0xf0, 0x9f, 0x9a, 0x86]), text: '🚆' },
    { name: 'Latin-1 bytes', input: base64([0x46, 0xfc, 0x72, 0x74, 0x68]), text: 'Fürth' },
    { name: 'a cut-off UTF-8 sequence', input: base64([0x41, 0xe2, 0x82]), text: 'A\u00e2\u0082' },
    { name: 'an overlong encoding', input: base64([0xc0, 0xaf]), text: '\u00c0\u00af' },
    { name: 'invalid Base64', input: 'not base64!', text: undefined },
  ])('decodes $name', ({ input, text }) => {
    expect(decodeBase64Utf8(input)).toBe(text);
  });
});

describe('SynchronizationUtil', () => {
  it.each([
    ['/data/docs/a', 'docs/a'],
    ['data/docs', 'docs'],
    ['//data/docs', '/data/docs'],
    ['/data/data/x', 'data/x'],
    ['docs/data/x', 'docs/data/x'],
    ['/', ''],
    ['', undefined],
    [undefined, undefined],
  ])('normalises %j to %j', (path, normalized) => {
    expect(normalizePathToSamePrefix(path)).toBe(normalized);
  });

  it('lists the almanacs by identifier in the result order, a repeat keeping the first place with the later value', () => {
    const util = runOf();
    util.setPreSyncResult({
      identity: { pages: [] },
      almanacs: [
        { identifier: 'b', version: '1', path: 'p/b' },
        { identifier: 'a', version: 2, path: 'p/a' },
        { identifier: 'b', version: '3', path: 'p/b2' },
      ],
    });

    expect([...util.getAlmanacInfos()]).toEqual([
      ['b', { identifier: 'b', version: '3', path: 'p/b2' }],
      ['a', { identifier: 'a', version: '2', path: 'p/a' }],
    ]);
  });

  it.each([
    { name: 'no result', result: undefined },
    { name: 'no list', result: { identity: { pages: [] } } },
    { name: 'something else than a list', result: { identity: { pages: [] }, almanacs: { a: 1 } } },
    { name: 'an entry without identifier', result: { identity: { pages: [] }, almanacs: [{ version: '1', path: 'p' }] } },
  ])('fails on $name instead of reading it as no almanacs', ({ result }) => {
    const util = runOf();
    if (result) util.setPreSyncResult(result);

    expect(() => util.getAlmanacInfos()).toThrow('Missing remote almanacs');
  });

  it('reads an empty list as no almanacs, and the cancel flag as it is now', () => {
    let canceled = false;
    const util = runOf(() => canceled);
    util.setPreSyncResult({ identity: { pages: [] }, almanacs: [] });

    expect(util.getAlmanacInfos().size).toBe(0);
    expect(util.isCanceled).toBe(false);
    canceled = true;
    expect(util.isCanceled).toBe(true);
    expect(runOf().syncRunId).not.toBe(util.syncRunId);
  });
});
