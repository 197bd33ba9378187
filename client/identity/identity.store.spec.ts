import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';

import { LoggerService } from '../core/logging/logger.service';
import { scopePrefix } from '../core/storage/scoped-key';
import { AlmanacStore } from '../documents/catalogue/almanac.store';
import type { User } from '../core/user/user';
import { UserStore } from '../core/user/user.store';
import { FakeKeyValueStore, provideFakeKeyValueStore } from '../testing/fake-key-value-store';
import { writesOf } from '../testing/profile-writes';
import { provideTextsAsKeys } from '../testing/texts-as-keys';
import { almanacLookupKey } from './almanac-path';
import { IdentityPagesStore } from './identity-pages.store';
import type { RemoteIdentity } from './identity.model';
import { IdentityStore } from './identity.store';
import { FeaturesService } from './features.service';

const ann: User = { id: 42, syncGroupName: 'crew', lang: 'de', syncDevice: {} };
const bob: User = { id: 8, syncGroupName: 'other', lang: 'en', syncDevice: {} };

async function setUp(stored: Record<string, unknown>, { user = ann }: { user?: User | null } = {}) {
  const kv = new FakeKeyValueStore(user ? { currentUser: user, customerProfile: { customerId: 3 }, ...stored } : stored);
  const errors: unknown[][] = [];
  TestBed.configureTestingModule({
    providers: [
      provideTextsAsKeys(),
      provideFakeKeyValueStore(kv),
      { provide: LoggerService, useValue: { debug() {}, info() {}, warn() {}, error: (...args: unknown[]) => errors.push(args), logHttp() {} } },
    ],
  });
  const users = TestBed.inject(UserStore);
  const identity = TestBed.inject(IdentityStore);
  await vi.waitFor(() => expect(users.initialized()).toBe(true));
  await vi.waitFor(() => expect(identity.remoteIdentityStatus()).toMatch(/resolved|error/));
  return { kv, users, identity, pages: TestBed.inject(IdentityPagesStore), almanacs: TestBed.inject(AlmanacStore), errors };
}

async function addAlmanacs(almanacs: InstanceType<typeof AlmanacStore>, manifests: { identifier: string; path: string }[]) {
  await vi.waitFor(() => expect(almanacs.initialized()).toBe(true));
  for (const manifest of manifests) await almanacs.addAlmanac({ ...manifest, files: [] });
}

const scopeKey = async (name: string) => scopePrefix({ userId: 42, customerId: 3 }) + name;

describe('IdentityStore', () => {
  it('loads the stored identity of the current profile and derives its values', async () => {
    const identity: RemoteIdentity = {
      pages: [
        { type: 'folder', title: 'Mine', config: { path: '/users/{userid}/' } },
        { type: 'folder', config: { path: 'trainschedules/{userlang}' } },
        { type: 'folder', title: 'Crew', config: { path: 'g/{usergroup}' } },
        { type: 'dailyla', config: { path: 'la/{usergroup}' } },
        { type: 'knowledge' },
      ],
      options: { importantDocumentsPath: 'imp/{usergroup}/{userid}', enableWorkFolders: true },
    };
    const { identity: store } = await setUp({ [await scopeKey('remote-identity')]: identity });

    expect([store.initialized(), store.remoteIdentityStatus(), store.hasKnowledge(), store.importantDocumentsPath(), store.dailyLaAlmanacPath()]).toEqual([
      true, 'resolved', true, 'imp/crew/42', 'la/{usergroup}',
    ]);
    expect(store.options()).toEqual({ importantDocumentsPath: 'imp/{usergroup}/{userid}', enableWorkFolders: true, preventDisplayStandby: false });
    expect(store.remoteFolderIdentityPages().map((page) => page.normalizedPath)).toEqual(['users/42', 'g/crew']);
    expect([...store.assignedAlmanacIdentities()]).toEqual([
      ['users/42', { group: 'me', title: { de: 'Mine', en: 'Mine' } }],
      ['g/crew', { group: 'group', title: { de: 'Crew', en: 'Crew' } }],
    ]);
    expect(TestBed.inject(FeaturesService).hasDossiers()).toBe(true);
  });

  it('stores an update under the profile, keeps it on a failed write, and removes it when given nothing', async () => {
    const { identity, kv, errors } = await setUp({});
    const key = await scopeKey('remote-identity');

    await identity.updateRemoteIdentity({ options: { preventDisplayStandby: true } }, writesOf(TestBed.inject(UserStore)));
    const afterUpdate = [kv.entries.get(key), identity.remoteIdentityStatus(), identity.options().preventDisplayStandby];
    kv.failingKeys.set(key, new Error('disk full'));
    const failed = await identity.updateRemoteIdentity({ options: {} }, writesOf(TestBed.inject(UserStore))).then(() => 'stored', (error: Error) => error.message);
    const kept = identity.options().preventDisplayStandby;
    kv.failingKeys.clear();
    await identity.updateRemoteIdentity(undefined, writesOf(TestBed.inject(UserStore)));

    expect(afterUpdate).toEqual([{ options: { preventDisplayStandby: true } }, 'local', true]);
    expect([failed, kept, errors.map((args) => args[1])]).toEqual(['Could not update remote identity', true, ['Could not update remote identity']]);
    expect([kv.entries.has(key), identity.remoteIdentity()]).toEqual([false, undefined]);
  });

  it('keeps the shown identity when the next profile has none stored, and has none without a profile', async () => {
    const { identity, users } = await setUp({ [await scopeKey('remote-identity')]: { options: { enableForms: true } } });

    await users.setUser(bob);
    await users.setCustomerProfile({ customerId: 3 });
    await vi.waitFor(() => expect(identity.remoteIdentityStatus()).toBe('resolved'));
    const kept = identity.options().enableForms;
    await users.setUser(null);
    await vi.waitFor(() => expect(identity.remoteIdentity()).toBeUndefined());

    expect(kept).toBe(true);
    expect(TestBed.inject(IdentityPagesStore).pages()).toEqual([]);
  });
});

describe('IdentityStore with a stored identity that cannot be read', () => {
  it.each([
    { name: 'a text', stored: 'ok' },
    { name: 'pages that are no list', stored: { pages: 'all', options: {} } },
    { name: 'a page that is null', stored: { pages: [null] } },
    { name: 'options that are a list', stored: { options: [] } },
  ])('counts $name as none, and the pages stay empty', async ({ stored }) => {
    const { identity, errors } = await setUp({ [await scopeKey('remote-identity')]: stored });

    expect([identity.remoteIdentityStatus(), identity.remoteIdentity(), errors]).toEqual(['resolved', undefined, []]);
    expect(TestBed.inject(IdentityPagesStore).pages()).toEqual([]);
  });
});

describe('IdentityPagesStore', () => {
  it('recomputes the pages when almanacs arrive and finds pages by uid and almanac', async () => {
    const identity: RemoteIdentity = {
      pages: [
        { type: 'folder', title: 'Mine', config: { path: '{userid}' } },
        { type: 'dailyla', config: { path: 'la' } },
        { type: 'web', id: 5, config: { url: 'https://x.test' } },
      ],
    };
    const { pages, almanacs } = await setUp({ [await scopeKey('remote-identity')]: identity });
    const before = pages.pages().map((page) => page.pageUid);

    await addAlmanacs(almanacs, [{ identifier: 'a-me', path: '/42' }, { identifier: 'a-la', path: 'la/' }]);

    expect(before).toEqual(['confirmations-page', 'dailyla', 'favorites', 'websites']);
    expect(pages.pages().map((page) => page.pageUid)).toEqual(['me', 'confirmations-page', 'dailyla', 'favorites', 'websites']);
    expect([pages.pagesForMe().map((p) => p.pageUid), pages.pagesForGroup(), pages.dailyLaAlmanacIdentifier(), pages.pagesForWebsites().map((p) => p.id)]).toEqual([
      ['a-me'], [], 'a-la', [5],
    ]);
    expect([pages.getPageByUid('me')?.title, pages.getPageByAlmanacIdentifier('a-la')?.pageUid, pages.getPageByAlmanacIdentifier('favorites')?.pageUid]).toEqual([
      { de: 'Mine', en: 'Mine' }, 'dailyla', 'favorites',
    ]);
  });
});

// Every caller that compares almanac paths agrees on the same forms.
describe('almanac path normalisation across callers', () => {
  it.each([
    { identityPath: '{userid}', manifestPath: '42', normalized: '42' },
    { identityPath: '/{userid}/', manifestPath: '42', normalized: '42' },
    { identityPath: 'docs/{userid}', manifestPath: '//docs/42//', normalized: 'docs/42' },
    { identityPath: '/docs/{usergroup}/', manifestPath: 'docs/crew/', normalized: 'docs/crew' },
    { identityPath: 'docs/{userid}', manifestPath: 'data/docs/42/', normalized: 'docs/42' },
    { identityPath: '/{usergroup}', manifestPath: '/data/crew', normalized: 'crew' },
  ])('$identityPath against manifest $manifestPath', async ({ identityPath, manifestPath, normalized }) => {
    const identity: RemoteIdentity = {
      pages: [
        { type: 'folder', title: 'F', config: { path: identityPath } },
        { type: 'dailyla', config: { path: identityPath } },
        { type: 'folder', config: { path: '/trainschedules/{userlang}/' } },
      ],
      options: { importantDocumentsPath: identityPath },
    };
    const { identity: store, pages, almanacs } = await setUp({ [await scopeKey('remote-identity')]: identity });
    const resolved = identityPath.replace('{userid}', '42').replace('{usergroup}', 'crew');
    await addAlmanacs(almanacs, [
      { identifier: 'a', path: manifestPath },
      { identifier: 'ts', path: 'trainschedules/de' },
    ]);

    const byUid = Object.fromEntries(pages.pages().map((page) => [page.pageUid, page.config.almanacIdentifier]));
    expect({
      module: almanacLookupKey(manifestPath),
      almanacStore: almanacs.getAlmanacByPath(resolved)?.identifier,
      folderPage: store.remoteFolderIdentityPages().map((page) => page.normalizedPath),
      assigned: [...store.assignedAlmanacIdentities().keys()],
      pages: [byUid['everyone'] ?? byUid['me'] ?? byUid['group'], byUid['important-documents'], byUid['trainschedules']],
      folders: [...pages.pagesForMe(), ...pages.pagesForGroup()].map((page) => page.pageUid),
    }).toEqual({
      module: normalized,
      almanacStore: 'a',
      folderPage: [normalized],
      assigned: [normalized],
      pages: [undefined, 'a', 'ts'],
      folders: ['a'],
    });
    // The La page finds its almanac at the path with the user's placeholders filled in.
    expect(pages.dailyLaAlmanacIdentifier()).toBe('a');
  });
});
