// What the VLB order view shows, as pure functions of the list and the reading state.
import { isValid, parse } from 'date-fns';

import type { DigitalOrder, DigitalOrderStatus } from '../order-list';

export type OrderViewStatus = 'open' | 'confirmed' | 'done' | 'neutral' | 'readonly';

export interface OrderNavigationItem {
  readonly displayNumber: number;
  readonly status: OrderViewStatus;
}

export interface OrderScrollState {
  readonly scrollable: boolean;
  readonly atBottom: boolean;
  readonly sizeChanged?: boolean;
}

export interface ReadingState {
  readonly scrollable: boolean;
  readonly atBottom: boolean;
  readonly hasReachedBottom: boolean;
}

export const UNREAD: ReadingState = { scrollable: false, atBottom: false, hasReachedBottom: false };

const VIEW_STATUS: Readonly<Record<DigitalOrderStatus, OrderViewStatus>> = {
  New: 'open',
  AcknowledgementReset: 'open',
  Acknowledged: 'confirmed',
  Completed: 'done',
};

export const viewStatus = (order: DigitalOrder): OrderViewStatus => VIEW_STATUS[order.status];

/** The position shown: the selected one, but never past the last order of a list that shrank. */
export const shownIndex = (selected: number, count: number) => Math.max(0, Math.min(selected, count - 1));

export function navigationItems(orders: readonly DigitalOrder[], leading: boolean): OrderNavigationItem[] {
  return orders.map((order, i) => ({ displayNumber: i + 1, status: leading ? viewStatus(order) : 'neutral' }));
}

/** The most urgent status among the given ones: open, then confirmed, else done. */
export function mostUrgent(statuses: readonly OrderViewStatus[]): 'open' | 'confirmed' | 'done' {
  if (statuses.includes('open')) return 'open';
  if (statuses.includes('confirmed')) return 'confirmed';
  return 'done';
}

export function worstStatus(orders: readonly DigitalOrder[], leading: boolean): OrderViewStatus {
  if (!leading || orders.length === 0) return 'readonly';
  return mostUrgent(orders.map(viewStatus));
}

export const hostStatus = (order: DigitalOrder | undefined, leading: boolean): OrderViewStatus => (order && leading ? viewStatus(order) : 'readonly');

/** The list's operating date when it is a real calendar date "yyyy-MM-dd" (blanks around it allowed). */
export function validatedOperationDate(text: string | undefined): Date | undefined {
  const trimmed = (text ?? '').trim();
  if (!/^\d{4}-\d{2}-\d{2}$/.test(trimmed)) return undefined;
  const date = parse(trimmed, 'yyyy-MM-dd', new Date(0));
  return isValid(date) ? date : undefined;
}

/**
 * A scroll report for the order shown. Reaching the end counts until the frame changes size
 * while the end is out of sight; scrolling back up keeps it.
 */
export function nextReadingState(previous: ReadingState, report: OrderScrollState): ReadingState {
  return {
    scrollable: report.scrollable,
    atBottom: report.atBottom,
    hasReachedBottom: report.atBottom || (report.sizeChanged ? false : previous.hasReachedBottom),
  };
}

export const ORDER_BUTTON_PX = 56;
export const ARROW_BUTTON_PX = 44;

export interface NavigationWindow {
  readonly arrows: boolean;
  readonly visible: number;
  readonly maxFirst: number;
}

export function navigationWindow(width: number, count: number): NavigationWindow {
  const arrows = count > Math.floor(width / ORDER_BUTTON_PX);
  const visible = Math.max(0, Math.floor((arrows ? width - 2 * ARROW_BUTTON_PX : width) / ORDER_BUTTON_PX));
  return { arrows, visible, maxFirst: Math.max(0, count - visible) };
}

/** The first visible order that centres the one shown. */
export function centredFirst(shown: number, window: NavigationWindow): number {
  return Math.min(window.maxFirst, Math.max(0, shown - Math.floor((window.visible - 1) / 2)));
}

export interface ArrowBadge {
  readonly count: number;
  readonly status: 'open' | 'confirmed' | 'done';
}

/** The hidden orders on each side of the visible ones; none where nothing is hidden. */
export function arrowBadges(items: readonly OrderNavigationItem[], first: number, visible: number): { back?: ArrowBadge; forward?: ArrowBadge } {
  const badge = (hidden: readonly OrderNavigationItem[]) => (hidden.length === 0 ? undefined : { count: hidden.length, status: mostUrgent(hidden.map((item) => item.status)) });
  return { back: badge(items.slice(0, first)), forward: badge(items.slice(first + visible)) };
}

/** Where the revoked watermark goes: the scale that fits the text along the frame's diagonal. */
export function fitRevokedWatermark(frame: { width: number; height: number }, text: { width: number; height: number }, margin = 16): { angle: number; scale: number } | undefined {
  const width = frame.width - margin;
  const height = frame.height - margin;
  if (width <= 0 || height <= 0 || text.width <= 0 || text.height <= 0) return undefined;
  const angle = Math.atan2(frame.height, frame.width);
  const across = text.width * Math.cos(angle) + text.height * Math.sin(angle);
  const down = text.width * Math.sin(angle) + text.height * Math.cos(angle);
  return { angle: -angle, scale: Math.min(width / across, height / down) };
}

/**
 * The frame's inline document: the list's style sheet and the order's HTML as given. Its root
 * keeps `overscroll-behavior: auto`, also against the list's style sheet: WebKitGTK does not
 * scroll a frame by the mouse wheel when the frame's root has any other value.
 */
export function orderDocument(css: string, contentHtml: string): string {
  return [
    '<!DOCTYPE HTML>',
    '<html lang="de">',
    '<head>',
    '<meta http-equiv="Content-Type" content="text/html; charset=UTF-8">',
    '<title>Tamor|Link</title>',
    '<style>',
    css,
    'html { overscroll-behavior: auto; }',
    '</style>',
    '</head>',
    '<body>',
    `<main>${contentHtml}</main>`,
    '</body>',
    '</html>',
  ].join('\n');
}
