export type SplitDirection = 'horizontal' | 'vertical';

export const MIN_SHARE = 10;
export const MAX_SHARE = 90;

export interface SplitBox {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

/**
 * The first area's share, in percent of the splitter, for a pointer coordinate in viewport
 * pixels (x for "horizontal", y for "vertical"), less `offset`; two decimals, within 10 … 90.
 */
export function splitPosition(coordinate: number, box: SplitBox, direction: SplitDirection, offset = 0): number {
  const start = direction === 'horizontal' ? box.left : box.top;
  const extent = direction === 'horizontal' ? box.width : box.height;
  const share = extent > 0 ? ((coordinate - start) / extent) * 100 - offset : MIN_SHARE;
  const rounded = Math.round(share * 100) / 100;
  return Math.min(MAX_SHARE, Math.max(MIN_SHARE, rounded));
}
