export interface KnowledgeTab {
  readonly textKey: string;
  readonly route: string;
  /** Whether the tab shows the number of tracked rides. */
  readonly trackedRidesBadge?: boolean;
}

export const KNOWLEDGE_TABS: readonly KnowledgeTab[] = [
  { textKey: 'railwayKnowledge.routeKnowledge', route: '/railway-knowledge/route-knowledge' },
  { textKey: 'railwayKnowledge.stationKnowledge', route: '/railway-knowledge/station-knowledge' },
  { textKey: 'railwayKnowledge.locoTypeKnowledge', route: '/railway-knowledge/loco-type-knowledge' },
  { textKey: 'railwayKnowledge.addRouteKnowledge', route: '/railway-knowledge/add-route-knowledge' },
  { textKey: 'railwayKnowledge.trackedRides', route: '/railway-knowledge/tracked-rides', trackedRidesBadge: true },
];

/** Width of the overflow button that follows the tabs shown when not all of them fit. */
export const OVERFLOW_BUTTON_PX = 36;

/**
 * How many leading tabs the bar shows: when all of them together are not narrower than the
 * bar, the overflow button's width is reserved first; a tab fits while the running total stays
 * below the bar's width.
 */
export function fittingTabCount(tabWidths: readonly number[], barWidth: number): number {
  const total = tabWidths.reduce((sum, width) => sum + width, 0);
  let running = total >= barWidth ? OVERFLOW_BUTTON_PX : 0;
  let count = 0;
  for (const width of tabWidths) {
    running += width;
    if (running >= barWidth) break;
    count++;
  }
  return count;
}
