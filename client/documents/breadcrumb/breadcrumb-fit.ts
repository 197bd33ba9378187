/** Widths of the hidden full breadcrumb, in px. */
export interface BreadcrumbWidths {
  /** Home, separator, first folder, separator: each width + 8. */
  readonly fixed: number;
  readonly fileName: number;
  /** Each further folder: its width + 8 + its separator + 8. */
  readonly folders: readonly number[];
}

/** Room kept for the "..." of the folders left out. */
export const ELLIPSIS_RESERVE_PX = 20;

/**
 * How many items after the home item are shown in full (N): the further folders are taken in
 * order while they, the fixed part, the file name and the room for "..." stay below the width.
 */
export function fittingCount({ fixed, fileName, folders }: BreadcrumbWidths, available: number): number {
  let sum = fixed + fileName;
  let taken = 0;
  for (const folder of folders) {
    if (sum + ELLIPSIS_RESERVE_PX + folder >= available) break;
    sum += folder;
    taken++;
  }
  return taken + 1;
}
