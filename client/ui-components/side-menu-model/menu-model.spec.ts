import { describe, expect, it } from 'vitest';

import { MenuBadgeState, type Page, predefinedPages } from '../../identity/predefined-pages';
import type { FileEntry } from '../../documents/catalogue/file-entry';
import { dailyLaFolderStatus, dailyLaValidityTitles } from '../../documents/daily-la/daily-la-validity';
import { MenuBadges, countOpenConfirmations, dailyLaInDanger, menuItemGroups } from './menu-model';

const NO_BADGES: MenuBadges = {
  confirmationsPageUid: predefinedPages.confirmations.pageUid,
  openConfirmations: 0,
  dailyLaPageUid: predefinedPages.dailyLa.pageUid,
  dailyLaInDanger: false,
};

const { everyone, me, confirmations, dailyLa, favorites, forms, trackRide, railwayKnowledge } = predefinedPages;

const outline = (groups: ReturnType<typeof menuItemGroups>) => groups.map((g) => [g.title, g.items.map((i) => i.title)]);

describe('menu grouping', () => {
  it.each<[string, Page[], [string, string[]][]]>([
    ['no pages give no groups', [], []],
    ['only Receive pages give one group', [everyone, me], [['sideMenu.entries.receive', ['For everyone', 'For me']]]],
    [
      'groups follow Drive, View, Receive, Create whatever the page order, pages keep their order',
      [forms, me, favorites, trackRide, confirmations, railwayKnowledge],
      [
        ['sideMenu.entries.drive', ['Record a trip']],
        ['sideMenu.entries.view', ['Favorites', 'To confirm']],
        ['sideMenu.entries.receive', ['For me']],
        ['sideMenu.entries.create', ['Forms', 'Routeknowledge']],
      ],
    ],
    ['a page of no known group is left out', [me, { ...favorites, groupDefinition: 7 as never }], [['sideMenu.entries.receive', ['For me']]]],
  ])('%s', (_case, pages, expected) => {
    expect(outline(menuItemGroups(pages, 'en', NO_BADGES))).toEqual(expected);
  });

  it('takes the title of the active language, or "" when the page has none in it', () => {
    const untitled: Page = { ...me, pageUid: 'x', title: { de: 'Nur Deutsch' } as Page['title'] };

    expect([
      outline(menuItemGroups([me, untitled], 'de', NO_BADGES)),
      outline(menuItemGroups([me, untitled], 'en', NO_BADGES)),
    ]).toEqual([[['sideMenu.entries.receive', ['Für mich', 'Nur Deutsch']]], [['sideMenu.entries.receive', ['For me', '']]]]);
  });

  it('copies icon, external flag, route and launch address from the page', () => {
    const [group] = menuItemGroups([confirmations], 'en', NO_BADGES);
    expect(group.items[0]).toEqual({
      title: 'To confirm',
      icon: '/assets/k3v3-icons-colourable/confirmations-outline.svg',
      externalIcon: true,
      url: '/documents/confirmations-page',
      launchUrl: undefined,
    });
  });
});

describe('menu badges', () => {
  const badgeOf = (badges: Partial<MenuBadges>) =>
    menuItemGroups([confirmations, dailyLa, favorites], 'en', { ...NO_BADGES, ...badges })
      .flatMap((g) => g.items)
      .map((i) => [i.title, i.newItems, i.state]);

  it.each<[string, Partial<MenuBadges>, unknown[]]>([
    ['none without open confirmations or danger', {}, [['To confirm', undefined, undefined], ['La-Documents', undefined, undefined], ['Favorites', undefined, undefined]]],
    [
      'the count and red on the confirmations entry only',
      { openConfirmations: 2 },
      [['To confirm', 2, MenuBadgeState.RED], ['La-Documents', undefined, undefined], ['Favorites', undefined, undefined]],
    ],
    [
      'a warning on the daily La entry only',
      { dailyLaInDanger: true },
      [['To confirm', undefined, undefined], ['La-Documents', undefined, MenuBadgeState.WARNING], ['Favorites', undefined, undefined]],
    ],
  ])('%s', (_case, badges, expected) => {
    expect(badgeOf(badges)).toEqual(expected);
  });
});

describe('countOpenConfirmations', () => {
  const files = new Map([
    ['f1', {}],
    ['f2', {}],
    ['f3', {}],
  ]);

  it.each<[string, [string, { confirmationTimestamp?: number | string | null }][], number]>([
    ['nothing requested', [], 0],
    ['three open, one for a file no longer on the device', [['f1', {}], ['f2', { confirmationTimestamp: null }], ['gone', {}]], 2],
    ['confirmed ones do not count', [['f1', { confirmationTimestamp: 1700000000 }], ['f2', { confirmationTimestamp: '2024-01-01' }], ['f3', {}]], 1],
  ])('%s', (_case, requests, expected) => {
    expect(countOpenConfirmations(new Map(requests), files)).toBe(expected);
  });
});

describe('dailyLaInDanger', () => {
  const entry = (uuid: string, parentUuid: string, fileType = 'pdf') => ({ uuid, parentUuid, fileType });
  const files = [
    entry('north', 'la-almanac', 'dir'),
    entry('south', 'la-almanac', 'dir'),
    entry('n1', 'north'),
    entry('s1', 'south'),
    entry('s2', 'south'),
    // A folder deeper down is no region folder of its own.
    entry('deep', 'north', 'dir'),
    entry('d1', 'deep'),
  ];
  const now = new Date(2024, 4, 6, 10);

  it('rates each region folder by its own entries until one is in danger', () => {
    const asked: string[][] = [];
    const danger = dailyLaInDanger('la-almanac', files, now, (folderFiles, at) => {
      expect(at).toBe(now);
      asked.push(folderFiles.map((f) => f.uuid));
      return { status: folderFiles.some((f) => f.uuid === 's2') ? 'danger' : 'warning' };
    });

    expect([danger, asked]).toEqual([true, [['n1', 'deep'], ['s1', 's2']]]);
  });

  it.each<[string, string | undefined, string, boolean]>([
    ['no daily La almanac', undefined, 'danger', false],
    ['no folder in danger', 'la-almanac', 'warning', false],
    ['a folder in danger', 'la-almanac', 'danger', true],
    ['folders of another almanac do not count', 'other-almanac', 'danger', false],
  ])('%s', (_case, identifier, rating, expected) => {
    expect(dailyLaInDanger(identifier, files, now, () => ({ status: rating }))).toBe(expected);
  });

  it.each([
    { name: 'an empty rated region', folder: 'Nord', names: [], danger: true },
    { name: 'a rated region with only another day', folder: 'RVX', names: ['240101 x.pdf'], danger: true },
    { name: 'a region warned about tomorrow', folder: 'Nord', names: ['2024-05-06_x.pdf'], danger: false },
    { name: 'an empty region that is not rated', folder: 'NL', names: [], danger: false },
  ])('with the real rating: $name', ({ folder, names, danger }) => {
    const entries: FileEntry[] = [
      { uuid: 'region', parentUuid: 'la', name: folder, fileType: 'dir', path: `/${folder}/` },
      ...names.map((name, i) => ({ uuid: `f${i}`, parentUuid: 'region', name, fileType: 'pdf' })),
    ];
    const evening = new Date(2024, 4, 6, 19);
    expect(dailyLaInDanger('la', dailyLaValidityTitles('la', entries, evening), evening, dailyLaFolderStatus)).toBe(danger);
  });
});
