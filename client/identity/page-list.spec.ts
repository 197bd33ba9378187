import { describe, expect, it } from 'vitest';

import type { AlmanacsByPath } from './identity-helpers';
import type { IdentityPage, RemoteIdentity } from './identity.model';
import { buildFolderPages, buildPages } from './page-list';
import { PageType, predefinedPages } from './predefined-pages';
import { normalizeAlmanacPath, TRAIN_SCHEDULES_KEY, isTrainSchedulesPath } from './almanac-path';

const user = { id: 42, syncGroupName: 'crew', lang: 'de' };

/** Almanacs on the device, by path as their manifests give it. */
function almanacs(byPath: Record<string, string>): AlmanacsByPath {
  return {
    getAlmanacByPath: (path) => {
      const hit = Object.entries(byPath).find(([stored]) => normalizeAlmanacPath(stored) === normalizeAlmanacPath(path));
      return hit && { identifier: hit[1] };
    },
  };
}

const folder = (path: string, title?: IdentityPage['title']): IdentityPage => ({ id: path, type: 'folder', title, config: { path } });

function pagesOf(identity: RemoteIdentity | undefined, onDevice: Record<string, string>, extra: { importantDocumentsPath?: string; qxb?: string } = {}) {
  const device = almanacs(onDevice);
  const folders = (identity?.pages ?? [])
    .filter((page) => page.type === 'folder' && !isTrainSchedulesPath(page.config?.path, TRAIN_SCHEDULES_KEY));
  return buildPages({
    user,
    identity,
    folderPages: buildFolderPages(folders, user, device),
    importantDocumentsPath: extra.importantDocumentsPath,
    qxbDigitalOrderUrl: extra.qxb,
    almanacs: device,
  });
}

const uids = (identity: RemoteIdentity | undefined, onDevice: Record<string, string> = {}, extra = {}) =>
  pagesOf(identity, onDevice, extra).map((page) => page.pageUid);

describe('page list', () => {
  it('lists every kind in its order when everything is switched on', () => {
    const identity: RemoteIdentity = {
      pages: [
        folder('users/{userid}', 'Mine'),
        folder('groups/{usergroup}'),
        folder('all'),
        folder('trainschedules/{userlang}', 'Fahrpläne'),
        { type: 'knowledge', title: 'Wissen' },
        { type: 'dailyla', title: 'La', config: { path: 'la/{usergroup}' } },
        { type: 'routeknowledge' },
        { type: 'web', config: { url: 'https://example.test' } },
        { type: 'unknown-kind' },
      ],
      options: { enableDigitalOrder: true, enableGpsTracking: true, enableDriveAdvisory: true, enableForms: true, enableWorkFolders: true, enableImports: true, importantDocumentsPath: 'important/{usergroup}' },
    };
    const onDevice = { 'users/42': 'a-me', 'groups/crew': 'a-group', all: 'a-all', 'trainschedules/de': 'a-ts', 'la/crew': 'a-la', 'important/crew': 'a-imp' };

    expect(uids(identity, onDevice, { importantDocumentsPath: 'important/crew', qxb: 'https://qxb.test' })).toEqual([
      'everyone', 'group', 'me', 'important-documents', 'confirmations-page', 'trainschedules', 'sync-knowledge', 'dailyla', 'railway-knowledge',
      'digital-order-velb', 'digital-order-qxb', 'track-ride', 'drive-advisory', 'forms', 'dossiers', 'favorites', 'websites',
    ]);
  });

  it.each([
    { name: 'no identity', identity: undefined, expected: [] },
    { name: 'an empty identity', identity: {}, expected: ['confirmations-page', 'favorites'] },
    { name: 'read confirmations switched off', identity: { options: { disableReadConfirmations: true } }, expected: ['favorites'] },
    { name: 'folders without almanacs on the device', identity: { pages: [folder('{userid}'), folder('trainschedules')] }, expected: ['confirmations-page', 'favorites'] },
    { name: 'a web page without config', identity: { pages: [{ type: 'web' }] }, expected: ['confirmations-page', 'favorites'] },
    { name: 'a daily La without its almanac', identity: { pages: [{ type: 'dailyla', config: { path: 'la' } }] }, expected: ['confirmations-page', 'dailyla', 'favorites'] },
  ])('with $name', ({ identity, expected }) => {
    expect(uids(identity as RemoteIdentity | undefined)).toEqual(expected);
  });

  it('is empty without a current user', () => {
    expect(buildPages({ user: undefined, identity: {}, folderPages: [], importantDocumentsPath: undefined, qxbDigitalOrderUrl: undefined, almanacs: almanacs({}) })).toEqual([]);
  });

  it.each([
    { name: 'its only folder, titled', folders: [folder('/u/{userid}/', 'Meins')], title: { de: 'Meins', en: 'Meins' } },
    { name: 'its only folder, untitled', folders: [folder('/u/{userid}/')], title: { de: 'Für mich', en: 'For me' } },
    { name: 'two folders', folders: [folder('u/{userid}', 'A'), folder('v/{userid}', 'B')], title: { de: 'Für mich', en: 'For me' } },
  ])('gives the virtual folder page with $name the title $title', ({ folders, title }) => {
    expect(pagesOf({ pages: folders }, { 'u/42': 'a1', 'v/42': 'a2' })[0].title).toEqual(title);
  });

  it('builds folder pages with their kind, resolved path and identifier', () => {
    const pages = buildFolderPages([folder('/{usergroup}/{userid}/', { de: 'G', en: 'g' }), folder('x/{usergroup}'), folder('gone')], user, almanacs({ 'crew/42': 'a1', 'x/crew': 'a2' }));

    expect(pages.map(({ pageUid, type, config }) => [pageUid, type, config.almanacPath, config.url])).toEqual([
      ['a1', PageType.ReceiveForMe, '/crew/42/', '/documents/a1'],
      ['a2', PageType.ReceiveForGroup, 'x/crew', '/documents/a2'],
    ]);
  });

  it('takes server titles, text or record, with the English fallback of the kind', () => {
    const pages = pagesOf(
      { pages: [folder('trainschedules', 'Fahrpläne Nord'), { type: 'dailyla', title: { de: 'Tages-La', en: 'Day La' }, config: { path: 'la' } }, { type: 'knowledge', title: 'Wissen' }, { type: 'routeknowledge' }] },
      { trainschedules: 'ts', la: 'la-1' },
    );
    const byUid = Object.fromEntries(pages.map((page) => [page.pageUid, page]));

    expect([byUid['trainschedules'].title, byUid['dailyla'].title, byUid['sync-knowledge'].title, byUid['railway-knowledge'].title]).toEqual([
      { de: 'Fahrpläne Nord', en: 'Schedules VELB' },
      { de: 'Tages-La', en: 'Day La' },
      { de: 'Wissen', en: 'Knowledge' },
      predefinedPages.railwayKnowledge.title,
    ]);
    expect([byUid['trainschedules'].config, byUid['dailyla'].config.almanacIdentifier]).toEqual([
      { ...predefinedPages.trainSchedules.config, almanacPath: 'trainschedules', almanacIdentifier: 'ts' },
      'la-1',
    ]);
  });
});

describe('page registry', () => {
  it('holds nineteen rows with unique uids; asset icons are external and the routes follow the uid', () => {
    const rows = Object.values(predefinedPages);
    expect([rows.length, new Set(rows.map((row) => row.pageUid)).size]).toEqual([19, 19]);
    expect(rows.filter((row) => row.config.externalIcon).every((row) => row.config.icon.startsWith('/assets/k3v3-icons-colourable/'))).toBe(true);
    expect(predefinedPages.driveAdvisory.title).toEqual({ de: 'FAS QXB Infrastruktur', en: 'DAS QXB Infrastruktur' });
    expect([predefinedPages.me.config.url, predefinedPages.forms.config.url, predefinedPages.dynamicSchedule.config]).toEqual([
      '/documents/me',
      '/forms',
      { icon: '/assets/k3v3-icons-colourable/dynamic-schedule.svg', externalIcon: true, url: '', launchUrl: 'tamordynamicschedule://' },
    ]);
  });
});
