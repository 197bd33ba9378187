import { describe, expect, it } from 'vitest';

import type { DigitalOrder, DigitalOrderStatus } from '../order-list';
import {
  UNREAD,
  arrowBadges,
  centredFirst,
  fitRevokedWatermark,
  hostStatus,
  navigationItems,
  navigationWindow,
  nextReadingState,
  orderDocument,
  shownIndex,
  validatedOperationDate,
  worstStatus,
} from './order-view-state';

const order = (status: DigitalOrderStatus, id = status): DigitalOrder => ({ id, contentHtml: '<p/>', status, isRevoked: false });

describe('VLB order view state', () => {
  it.each<[DigitalOrderStatus[], boolean, string]>([
    [['Completed', 'Acknowledged', 'AcknowledgementReset'], true, 'open'],
    [['Completed', 'Acknowledged'], true, 'confirmed'],
    [['Completed'], true, 'done'],
    [[], true, 'readonly'],
    [['New'], false, 'readonly'],
  ])('worst status of %j, leading %s: %s', (statuses, leading, expected) => expect(worstStatus(statuses.map((s) => order(s)), leading)).toBe(expected));

  it('navigation is neutral for those who do not lead; the heading follows the order shown', () => {
    const orders = [order('New'), order('Completed')];
    expect(navigationItems(orders, true)).toEqual([
      { displayNumber: 1, status: 'open' },
      { displayNumber: 2, status: 'done' },
    ]);
    expect(navigationItems(orders, false).map((item) => item.status)).toEqual(['neutral', 'neutral']);
    expect([hostStatus(orders[1], true), hostStatus(orders[1], false), hostStatus(undefined, true)]).toEqual(['done', 'readonly', 'readonly']);
    expect(shownIndex(5, 2)).toBe(1);
  });

  it.each([
    [' 2026-12-16 ', new Date(2026, 11, 16)],
    ['2026-02-30', undefined],
    ['16.12.2026', undefined],
    [undefined, undefined],
  ])('operation date %j', (text, expected) => expect(validatedOperationDate(text)).toEqual(expected));

  it.each([
    ['the end of a short order is seen at once', UNREAD, { scrollable: false, atBottom: true }, true],
    ['scrolling up again keeps it', { scrollable: true, atBottom: true, hasReachedBottom: true }, { scrollable: true, atBottom: false }, true],
    ['a size change with the end out of sight withdraws it', { scrollable: true, atBottom: true, hasReachedBottom: true }, { scrollable: true, atBottom: false, sizeChanged: true }, false],
    ['a size change with the end in sight keeps it', { scrollable: true, atBottom: true, hasReachedBottom: true }, { scrollable: true, atBottom: true, sizeChanged: true }, true],
  ])('%s', (_name, previous, report, reached) => expect(nextReadingState(previous, report).hasReachedBottom).toBe(reached));

  it('twelve orders in 400 px: arrows, five visible, the seventh shown starts the strip at the fifth', () => {
    const window = navigationWindow(400, 12);
    expect(window).toEqual({ arrows: true, visible: 5, maxFirst: 7 });
    expect(centredFirst(6, window)).toBe(4);
    expect(centredFirst(11, window)).toBe(7);
    expect(navigationWindow(400, 7)).toEqual({ arrows: false, visible: 7, maxFirst: 0 });
  });

  it('badges count the hidden orders per side with their most urgent status', () => {
    const items = navigationItems([order('Completed'), order('Acknowledged'), order('New'), order('Completed'), order('New'), order('Acknowledged')], true);
    expect(arrowBadges(items, 2, 2)).toEqual({ back: { count: 2, status: 'confirmed' }, forward: { count: 2, status: 'open' } });
    expect(arrowBadges(items, 0, 6)).toEqual({ back: undefined, forward: undefined });
  });

  it('fits the watermark along the diagonal, hidden without room', () => {
    const fit = fitRevokedWatermark({ width: 416, height: 316 }, { width: 600, height: 120 })!;
    expect(fit.angle).toBeCloseTo(-Math.atan2(316, 416));
    const across = 600 * Math.cos(-fit.angle) + 120 * Math.sin(-fit.angle);
    expect(fit.scale).toBeCloseTo(Math.min(400 / across, 300 / (600 * Math.sin(-fit.angle) + 120 * Math.cos(-fit.angle))));
    expect(fitRevokedWatermark({ width: 16, height: 300 }, { width: 600, height: 120 })).toBeUndefined();
  });

  it('wraps the order in its document exactly as given', () => {
    expect(orderDocument('p{}', '<p onclick="x">a</p>').split('\n')).toEqual([
      '<!DOCTYPE HTML>',
      '<html lang="de">',
      '<head>',
      '<meta http-equiv="Content-Type" content="text/html; charset=UTF-8">',
      '<title>Tamor|Link</title>',
      '<style>',
      'p{}',
      'html { overscroll-behavior: auto; }',
      '</style>',
      '</head>',
      '<body>',
      '<main><p onclick="x">a</p></main>',
      '</body>',
      '</html>',
    ]);
  });
});
