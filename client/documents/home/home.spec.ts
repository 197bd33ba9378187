import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { LoggerService } from '../../core/logging/logger.service';
import type { User } from '../../core/user/user';
import { UserStore } from '../../core/user/user.store';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../../testing/fake-key-value-store';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { IdentityStore } from '../../identity/identity.store';
import { AlmanacStore } from '../catalogue/almanac.store';
import type { AlmanacManifest, FileEntry } from '../catalogue/file-entry';
import { FileStorageService } from '../files/file-storage.service';
import { AppStateStore } from './app-state.store';
import { base64Payload, greetingKey, imageSource, newsFilename, newsMarkup } from './home-content';
import { HomeDataService } from './home-data.service';
import { NewsHtmlComponent } from './news-html.component';

const b64 = (text: string) => btoa(String.fromCharCode(...new TextEncoder().encode(text)));
const SVG = '<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg"><rect/></svg>';
const svgUrl = (svg: string) => `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;

describe('greetingKey', () => {
  it.each([
    [0, 'greeting.night'],
    [3, 'greeting.night'],
    [4, 'greeting.morning'],
    [10, 'greeting.morning'],
    [11, 'greeting.afternoon'],
    [17, 'greeting.afternoon'],
    [18, 'greeting.evening'],
    [23, 'greeting.evening'],
  ])('at %i h: %s', (hour, key) => expect(greetingKey(hour)).toBe(key));
});

describe('newsFilename', () => {
  it.each([
    { template: 'news_{usergroup}.html', group: 'T1', name: 'news_T1.html' },
    { template: 'news_{usergroup}.html', group: undefined, name: 'news_.html' },
    { template: '{usergroup}/{usergroup}.html', group: 'a', name: 'a/a.html' },
    { template: undefined, group: 'T1', name: 'news.html' },
  ])('$template for $group is $name', ({ template, group, name }) => expect(newsFilename(template, group)).toBe(name));
});

describe('base64Payload', () => {
  it.each([
    { text: 'aGk', payload: 'aGk=' },
    { text: 'a-_b', payload: 'a+/b' },
    { text: ' aG\nk= ', payload: 'aGk=' },
    { text: 'data:image/png;base64,aGk=', payload: 'aGk=' },
    { text: 'DATA:x;BASE64,aGk', payload: 'aGk=' },
    { text: '', payload: undefined },
    { text: 'abcde', payload: undefined },
    { text: 'ab$c', payload: undefined },
    { text: 'ab=c', payload: undefined },
  ])('$text', ({ text, payload }) => expect(base64Payload(text)).toBe(payload));
});

describe('imageSource', () => {
  it.each([
    { name: 'an SVG document', text: SVG, type: 'svg', source: svgUrl(SVG) },
    { name: 'a bare SVG element', text: '  <SVG width="1"></SVG>', type: 'svg', source: svgUrl('<SVG width="1"></SVG>') },
    { name: 'Base64 of an SVG document', text: b64(SVG), type: 'svg', source: svgUrl(SVG) },
    { name: 'a data URL', text: 'data:image/gif;base64,R0lGOD', type: 'gif', source: 'data:image/gif;base64,R0lGOD' },
    { name: 'Base64 of a data URL', text: b64(' data:image/png;base64,iVBO '), type: 'png', source: 'data:image/png;base64,iVBO' },
    { name: 'a Base64 PNG payload', text: 'iVBORw0KGgo', type: 'PNG', source: 'data:image/png;base64,iVBORw0KGgo=' },
    { name: 'a URL-safe payload for a JPEG', text: '_9j_4A', type: 'JPEG', source: 'data:image/jpeg;base64,/9j/4A==' },
    { name: 'a payload for webp', text: 'UklGRg', type: 'webp', source: 'data:image/webp;base64,UklGRg==' },
    { name: 'a payload of unknown type', text: 'UklGRg', type: 'bmp', source: 'data:image/png;base64,UklGRg==' },
    { name: 'blank text', text: ' \n', type: 'png', source: undefined },
    { name: 'binary as text', text: '\u0089PNG\r\n\u001a\n\u0000', type: 'png', source: undefined },
    { name: 'an SVG that only mentions svg', text: '<svgx>', type: 'svg', source: undefined },
  ])('$name', ({ text, type, source }) => expect(imageSource(text, type)).toBe(source));
});

describe('newsMarkup', () => {
  const page = (body: string) => `<!doctype html><html><head><title>T</title><style>body{color:red}</style></head><body>${body}</body></html>`;
  it.each([
    { name: 'a plain page gives its body', text: page('<h2>Hi</h2><p>there</p>'), markup: '<h2>Hi</h2><p>there</p>' },
    { name: 'Base64 of a page is decoded', text: b64(page('<p>Grüße</p>')), markup: '<p>Grüße</p>' },
    { name: 'a fragment is its own body', text: '<p>x</p>', markup: '<p>x</p>' },
    { name: 'text that only looks like Base64 stays text', text: 'abcd', markup: 'abcd' },
    { name: 'Base64 of invalid UTF-8 stays text', text: '/w==', markup: '/w==' },
    { name: 'scripts go', text: page('<p>a</p><script>window.ran=1</script>'), markup: '<p>a</p>' },
    { name: 'handlers go, images stay', text: '<img src="x.png" onerror="window.ran=1">', markup: '<img src="x.png">' },
    { name: 'javascript: links lose their target', text: '<a href="javascript:alert(1)">x</a>', markup: '<a>x</a>' },
    { name: 'inline styles stay', text: '<p style="color: red">x</p>', markup: '<p style="color: red">x</p>' },
    { name: 'forms go, their texts stay', text: '<form action="https://evil.test"><input name="p"><button>Go</button></form><p>k</p>', markup: 'Go<p>k</p>' },
    { name: 'style, link, base and meta go', text: '<style>*{}</style><link rel="stylesheet" href="x"><base href="https://e.test/"><meta http-equiv="refresh" content="0"><p>k</p>', markup: '<p>k</p>' },
    { name: 'an iframe srcdoc is no way round', text: '<iframe srcdoc="<script>window.ran=1</script>"></iframe><p>k</p>', markup: '<p>k</p>' },
    { name: 'nothing left is no news', text: '<script>x()</script>', markup: undefined },
    { name: 'blank is no news', text: '   ', markup: undefined },
  ])('$name', ({ text, markup }) => expect(newsMarkup(text)).toBe(markup));
});

describe('NewsHtmlComponent', () => {
  @Component({ imports: [NewsHtmlComponent], template: '<client-pages-home-news-html [newsHtmlFileData]="news()" />' })
  class Host {
    readonly news = signal<string | undefined>(undefined);
  }

  it('shows the empty heading without news and never runs script in markup it is given', async () => {
    TestBed.configureTestingModule({ providers: [provideTextsAsKeys()] });
    const fixture = TestBed.createComponent(Host);
    await fixture.whenStable();
    expect(fixture.nativeElement.textContent.trim()).toBe('homePage.noNewsAvailable');

    const ran = vi.fn();
    (window as unknown as { ran: () => void }).ran = ran;
    fixture.componentInstance.news.set('<p style="color: red">Hi</p><img src="data:," onerror="window.ran()"><script>window.ran()</script>');
    await fixture.whenStable();
    const news = fixture.nativeElement.querySelector('.news-html') as HTMLElement;
    expect(news.innerHTML).toBe('<p style="color: red">Hi</p><img src="data:,">');
    await new Promise((turn) => setTimeout(turn, 20));
    expect(ran).not.toHaveBeenCalled();
  });
});

describe('AppStateStore', () => {
  const ann: User = { id: 1, syncDevice: {} };
  const bob: User = { id: 2, syncDevice: {} };
  it('forgets the last page only when another user becomes current', async () => {
    TestBed.configureTestingModule({ providers: [provideFakeKeyValueStore(new FakeKeyValueStore({ currentUser: ann, customerProfile: { customerId: 7 } })), provideTextsAsKeys()] });
    const users = TestBed.inject(UserStore);
    const state = TestBed.inject(AppStateStore);
    await vi.waitFor(() => expect(users.userProfile()).not.toBeNull());
    TestBed.tick();
    const become = async (user: User | null, customerId = 7) => {
      await users.setUser(user);
      if (user) await users.setCustomerProfile({ customerId });
      TestBed.tick();
      return state.lastDocumentPath();
    };

    state.setLastDocumentPath('/documents/me');
    const seen = [await become(null), await become(ann)];
    seen.push(await become(bob));
    state.setLastDocumentPath('/documents/group');
    seen.push(await become(bob, 8));
    expect(seen).toEqual(['/documents/me', '/documents/me', undefined, undefined]);
  });
});

describe('HomeDataService', () => {
  const entry = (name: string, checksum: string, fileType = 'html'): FileEntry => ({ uuid: name, parentUuid: 'customer-data', name, fileType, checksum });
  let created: string[];
  let revoked: string[];
  beforeEach(() => {
    created = [];
    revoked = [];
    vi.stubGlobal('URL', Object.assign(URL, {
      createObjectURL: (blob: Blob) => {
        const url = `blob:${created.length}:${blob.type}`;
        created.push(url);
        return url;
      },
      revokeObjectURL: (url: string) => revoked.push(url),
    }));
  });
  afterEach(() => vi.unstubAllGlobals());

  function setUp(files: FileEntry[], contents: Record<string, string | Uint8Array<ArrayBuffer>>, options = { newsFilename: 'news_{usergroup}.html', logoFilename: 'logo.png' }) {
    const manifest = signal<AlmanacManifest | undefined>({ identifier: 'customer-data', path: 'customer-data/', files });
    const identity = { options: signal<Record<string, unknown>>(options) };
    const currentUser = signal<User | null>({ id: 1, syncGroupName: 'T1' });
    const gates = new Map<string, Promise<void>>();
    const readFile = vi.fn(async (path: string, encoding?: string) => {
      await gates.get(path);
      const content = contents[path.replace('data/', '')];
      if (content === undefined) throw new Error(`Failed to read file "${path}" with status 404`);
      return encoding ? String(content) : new Blob([content]);
    });
    const errors: string[] = [];
    TestBed.configureTestingModule({
      providers: [
        HomeDataService,
        { provide: AlmanacStore, useValue: { getAlmanacByIdentifier: (id: string) => (id === 'customer-data' ? manifest() : undefined) } },
        { provide: IdentityStore, useValue: identity },
        { provide: UserStore, useValue: { currentUser } },
        { provide: FileStorageService, useValue: { readFile } },
        { provide: LoggerService, useValue: { error: (_c: string, text: string) => errors.push(text), debug: () => undefined, info: () => undefined, warn: () => undefined } },
      ],
    });
    const service = TestBed.inject(HomeDataService);
    const settle = async () => {
      TestBed.tick();
      await vi.waitFor(async () => {
        await new Promise((turn) => setTimeout(turn, 0));
        expect(readFile.mock.results.every((r) => r.type !== 'incomplete')).toBe(true);
      });
    };
    const hold = (checksum: string) => {
      let release: () => void = () => undefined;
      gates.set(`data/${checksum}`, new Promise<void>((resolve) => (release = resolve)));
      return () => release();
    };
    return { service, manifest, identity, currentUser, settle, hold, errors };
  }

  it('shows the group news and an SVG logo, and keeps the last news while another is read or missing', async () => {
    const { service, settle, currentUser, hold, manifest } = setUp(
      [entry('news_T1.html', 'n1'), entry('news_T2.html', 'n2'), entry('logo.png', 'l1', 'svg')],
      { n1: '<p>one</p>', n2: b64('<p>two</p>'), l1: SVG },
    );
    await settle();
    expect([service.newsHTMLFileData(), service.logoUrl()]).toEqual(['<p>one</p>', svgUrl(SVG)]);

    const release = hold('n2');
    currentUser.set({ id: 1, syncGroupName: 'T2' });
    TestBed.tick();
    expect(service.newsHTMLFileData()).toBe('<p>one</p>');
    release();
    await settle();
    expect(service.newsHTMLFileData()).toBe('<p>two</p>');

    manifest.set(undefined);
    await settle();
    expect([service.newsHTMLFileData(), service.logoUrl()]).toEqual(['<p>two</p>', undefined]);
  });

  it('shows a PNG from an object URL and revokes it when replaced and when the page goes', async () => {
    const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d]);
    const { service, settle, identity } = setUp([entry('logo.png', 'p1', 'png'), entry('logo2.png', 'p2', 'png')], { p1: png, p2: png });
    await settle();
    expect([service.logoUrl(), created]).toEqual(['blob:0:image/png', ['blob:0:image/png']]);

    identity.options.set({ logoFilename: 'logo2.png' });
    await settle();
    expect([service.logoUrl(), revoked]).toEqual(['blob:1:image/png', ['blob:0:image/png']]);

    TestBed.resetTestingModule();
    expect(revoked).toEqual(['blob:0:image/png', 'blob:1:image/png']);
  });

  it('logs a failed read and shows no news and no logo', async () => {
    const { service, settle, errors } = setUp([entry('news_T1.html', 'gone'), entry('logo.png', 'gone2', 'png')], {});
    await settle();
    expect([service.newsHTMLFileData(), service.logoUrl(), errors]).toEqual([undefined, undefined, ['Error on read file', 'Error on read file']]);
  });

  it('has no logo without logoFilename, and finds entries by exact name', async () => {
    const { service, settle } = setUp([entry('news_T1.html', 'n1'), entry('logo.png', 'l1', 'svg')], { n1: '<p>x</p>', l1: SVG }, { newsFilename: 'NEWS_{usergroup}.html' } as never);
    await settle();
    expect([service.newsHTMLFileData(), service.logoUrl(), service.getFileEntryFromCustomerDataAlmanac('logo.png')?.checksum]).toEqual([undefined, undefined, 'l1']);
  });
});
