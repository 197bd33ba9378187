import { afterEach, describe, expect, it } from 'vitest';

import { preconnectToSyncServer } from './sync-server-url';

const links = () => [...document.head.querySelectorAll<HTMLLinkElement>('link[rel="preconnect"]')].map((link) => link.href);

afterEach(() => {
  for (const link of document.head.querySelectorAll('link')) link.remove();
});

describe('preconnectToSyncServer', () => {
  it.each([
    { host: 'sync.tamor-sync.test', expected: ['https://sync.tamor-sync.test/'] },
    { host: 'sync.tamor-sync.test:8443', expected: ['https://sync.tamor-sync.test:8443/'] },
    // Only the server's origin: a path typed with the host opens nothing else.
    { host: 'sync.tamor-sync.test/capsules', expected: ['https://sync.tamor-sync.test/'] },
    { host: '', expected: [] },
    { host: 'not a host', expected: [] },
  ])('hints $host as $expected', ({ host, expected }) => {
    preconnectToSyncServer(document, host);
    expect(links()).toEqual(expected);
  });

  it('hints each server once', () => {
    for (const host of ['a.test', 'b.test', 'a.test', 'A.TEST']) preconnectToSyncServer(document, host);
    expect(links()).toEqual(['https://a.test/', 'https://b.test/']);
  });
});
