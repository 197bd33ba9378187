// The side menu's model as plain functions, so that the store only wires signals to them.
import { MenuBadgeState, MenuGroup, type Page } from '../../identity/predefined-pages';
import type { MenuItem, MenuItemGroup } from './menu-item';

/** Group title keys, in menu order. */
export const MENU_GROUP_TITLES: readonly (readonly [MenuGroup, string])[] = [
  [MenuGroup.Drive, 'sideMenu.entries.drive'],
  [MenuGroup.View, 'sideMenu.entries.view'],
  [MenuGroup.Receive, 'sideMenu.entries.receive'],
  [MenuGroup.Create, 'sideMenu.entries.create'],
];

export interface MenuBadges {
  readonly confirmationsPageUid: string;
  readonly openConfirmations: number;
  readonly dailyLaPageUid: string;
  readonly dailyLaInDanger: boolean;
}

interface ConfirmationLike {
  readonly confirmationTimestamp?: unknown;
}

/** Requests still to be confirmed whose file is on the device. */
export function countOpenConfirmations(
  confirmationsByFileUuid: ReadonlyMap<string, ConfirmationLike>,
  filesMap: ReadonlyMap<string, unknown>,
): number {
  let open = 0;
  for (const [fileUuid, request] of confirmationsByFileUuid) {
    if (!request.confirmationTimestamp && filesMap.has(fileUuid)) open++;
  }
  return open;
}

interface DailyLaEntry {
  readonly uuid: string;
  readonly parentUuid: string;
  readonly fileType: string;
}

/** True as soon as one region folder of the daily La almanac is rated "danger" at `now`. */
export function dailyLaInDanger<T extends DailyLaEntry>(
  almanacIdentifier: string | undefined | null,
  dailyLaFiles: readonly T[],
  now: Date,
  folderStatus: (files: readonly T[], now: Date, folder: T) => { readonly status: string } | undefined,
): boolean {
  if (!almanacIdentifier) return false;
  const folders = dailyLaFiles.filter((entry) => entry.fileType === 'dir' && entry.parentUuid === almanacIdentifier);
  // Only "danger" counts: a warning (tomorrow's file missing) or an unrated region shows nothing.
  return folders.some(
    (folder) =>
      folderStatus(
        dailyLaFiles.filter((entry) => entry.parentUuid === folder.uuid),
        now,
        folder,
      )?.status === 'danger',
  );
}

export function menuItemOf(page: Page, lang: string, badges: MenuBadges): MenuItem {
  const titles = page.title as unknown as Record<string, string | undefined>;
  const item: MenuItem = {
    title: titles[lang] ?? '',
    icon: page.config.icon,
    externalIcon: page.config.externalIcon,
    url: page.config.url,
    launchUrl: page.config.launchUrl,
  };
  if (page.pageUid === badges.confirmationsPageUid && badges.openConfirmations > 0) {
    return { ...item, newItems: badges.openConfirmations, state: MenuBadgeState.RED };
  }
  if (page.pageUid === badges.dailyLaPageUid && badges.dailyLaInDanger) {
    return { ...item, state: MenuBadgeState.WARNING };
  }
  return item;
}

/** The pages by menu group, in menu order and page order; empty groups left out. */
export function menuItemGroups(pages: readonly Page[], lang: string, badges: MenuBadges): MenuItemGroup[] {
  const byGroup = new Map<MenuGroup, MenuItem[]>(MENU_GROUP_TITLES.map(([group]) => [group, []]));
  for (const page of pages) {
    byGroup.get(page.groupDefinition)?.push(menuItemOf(page, lang, badges));
  }
  return MENU_GROUP_TITLES.filter(([group]) => byGroup.get(group)!.length > 0).map(([group, title]) => ({
    title,
    items: byGroup.get(group)!,
  }));
}
