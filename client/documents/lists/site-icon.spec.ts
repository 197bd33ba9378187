import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { appEnvironment, environmentWith } from '../../core/platform/app-environment';
import { SiteIconService, siteHost } from './site-icon.service';

type Answer = (url?: unknown, init?: { signal?: AbortSignal }) => Promise<Response>;

function service(faviconServiceUrl: string, answer: Answer) {
  const fetch = vi.fn(answer);
  vi.stubGlobal('fetch', fetch);
  TestBed.configureTestingModule({ providers: [{ provide: appEnvironment, useValue: environmentWith({ faviconServiceUrl }) }] });
  return { icons: TestBed.inject(SiteIconService), fetch };
}
const never = new AbortController().signal;

afterEach(() => vi.unstubAllGlobals());

describe('the icons of web sites', () => {
  it.each([
    [' https://intranet.example.test/start?x=1 ', 'intranet.example.test'],
    ['not a url', undefined],
    ['', undefined],
    [undefined, undefined],
  ])('%j names the host %j', (url, host) => {
    expect(siteHost(url)).toBe(host);
  });

  it('asks the service once for the host, at 64 px', async () => {
    const { icons, fetch } = service('https://icons.test/', async () => new Response('png', { status: 200 }));
    expect((await icons.iconOf('https://a.example.test/x', never))?.size).toBe(3);
    expect(fetch.mock.calls.map(([url]) => url)).toEqual(['https://icons.test/s2/favicons?domain=a.example.test&sz=64']);
  });

  it.each([
    ['no service configured', '', async () => new Response('x'), 'https://a.test/', 0],
    ['an invalid address', 'https://icons.test', async () => new Response('x'), 'no url', 0],
    ['a refusal', 'https://icons.test', async () => new Response('gone', { status: 404 }), 'https://a.test/', 1],
    ['a failure', 'https://icons.test', async () => Promise.reject(new TypeError('offline')), 'https://a.test/', 1],
  ] as [string, string, Answer, string, number][])('%s gives no icon', async (_name, base, answer, url, requests) => {
    const { icons, fetch } = service(base, answer);
    expect(await icons.iconOf(url, never)).toBeUndefined();
    expect(fetch).toHaveBeenCalledTimes(requests);
  });

  it('gives up a hanging request when the entry goes', async () => {
    const { icons } = service('https://icons.test', (_url?: unknown, init?: { signal?: AbortSignal }) =>
      new Promise<Response>((_resolve, reject) => init?.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')))),
    );
    const cancel = new AbortController();
    const icon = icons.iconOf('https://a.test/', cancel.signal);
    cancel.abort();
    expect(await icon).toBeUndefined();
  });
});
