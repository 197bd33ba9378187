import type { MenuBadgeState } from '../../identity/predefined-pages';

/** One entry of the side menu. */
export interface MenuItem {
  /** In the active language; "" when the page has no title in it. */
  readonly title: string;
  /** An icon name of the general set, or an image address when `externalIcon` is set. */
  readonly icon: string;
  readonly externalIcon: boolean;
  readonly url: string;
  /** Starts an outside application instead of opening a route. */
  readonly launchUrl?: string;
  readonly newItems?: number;
  readonly state?: MenuBadgeState;
}

export interface MenuItemGroup {
  /** A text key. */
  readonly title: string;
  readonly items: readonly MenuItem[];
}
