import { FileViewerId } from '../../ui-components/file-viewer-id';

/** Which splits the user asked for and which viewer gets the next selection. */
export interface SplitState {
  /** Stacked viewers wanted. */
  readonly horizontal: boolean;
  /** Side-by-side viewers wanted. */
  readonly vertical: boolean;
  /** Side by side is possible: the window is wider than high. */
  readonly verticalAllowed: boolean;
  readonly active: FileViewerId;
}

/** A side-by-side wish that is not allowed falls back to stacked viewers. */
export const horizontalEnabled = (s: SplitState): boolean => (s.vertical && !s.verticalAllowed) || s.horizontal;
export const verticalEnabled = (s: SplitState): boolean => s.verticalAllowed && s.vertical;
export const splitEnabled = (s: SplitState): boolean => horizontalEnabled(s) || verticalEnabled(s);

/** Opening a split hands the next selection to the second viewer; closing returns to the first. */
function activeAfter(before: SplitState, on: boolean): FileViewerId {
  if (!on && before.active === FileViewerId.secondaryFileViewer) return FileViewerId.primaryFileViewer;
  if (on && !splitEnabled(before)) return FileViewerId.secondaryFileViewer;
  return before.active;
}

export function toggleHorizontal(s: SplitState): SplitState {
  // Stacked only because side by side is not allowed: the button closes that split.
  if (!s.verticalAllowed && !s.horizontal && s.vertical) return { ...s, vertical: false, active: FileViewerId.primaryFileViewer };
  const on = !horizontalEnabled(s);
  return { ...s, horizontal: on, vertical: on ? false : s.vertical, active: activeAfter(s, on) };
}

export function toggleVertical(s: SplitState): SplitState {
  const on = !verticalEnabled(s);
  return { ...s, vertical: on, horizontal: on ? false : s.horizontal, active: activeAfter(s, on) };
}

export type SplitterRole = 'outer' | 'inner';
export type SplitSizeKey = 'firstSplitAreaSize' | 'secondSplitAreaSize' | 'verticalFirstSplitAreaSize' | 'verticalSecondSplitAreaSize';

/** The stored size of a splitter, chosen by the splitter and the outer splitter's direction. */
export function splitSizeKey(role: SplitterRole, outerDirection: 'horizontal' | 'vertical'): SplitSizeKey {
  if (role === 'outer') return outerDirection === 'vertical' ? 'verticalFirstSplitAreaSize' : 'firstSplitAreaSize';
  return outerDirection === 'vertical' ? 'verticalSecondSplitAreaSize' : 'secondSplitAreaSize';
}
