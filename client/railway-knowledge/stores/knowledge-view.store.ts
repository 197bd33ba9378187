import { patchState, signalStore, withMethods, withState } from '@ngrx/signals';

import { RailwayKnowledgeViews, SchedulerOverviewMode } from './knowledge-kinds';

interface KnowledgeViewState {
  railwayKnowledgeOverviewState: RailwayKnowledgeViews;
  schedulerOverviewMode: SchedulerOverviewMode;
  filterForSoonExpiringKnowledge: boolean;
}

/** View state shared by the knowledge pages; it outlives leaving the area. */
export const KnowledgeViewStore = signalStore(
  { providedIn: 'root' },
  withState<KnowledgeViewState>({
    railwayKnowledgeOverviewState: RailwayKnowledgeViews.Line,
    schedulerOverviewMode: SchedulerOverviewMode.RailwayKnowledge,
    filterForSoonExpiringKnowledge: false,
  }),
  withMethods((store) => ({
    changeKnowledgeOverviewState(railwayKnowledgeOverviewState: RailwayKnowledgeViews): void {
      patchState(store, { railwayKnowledgeOverviewState });
    },
    changeSchedulerOverviewMode(schedulerOverviewMode: SchedulerOverviewMode): void {
      patchState(store, { schedulerOverviewMode });
    },
    setFilterForSoonExpiringKnowledge(filterForSoonExpiringKnowledge: boolean): void {
      patchState(store, { filterForSoonExpiringKnowledge });
    },
  })),
);
