import { computed, inject } from '@angular/core';
import { patchState, signalStore, withComputed, withMethods, withProps, withState } from '@ngrx/signals';

import { RailwayAuthStore } from '../backend/railway-auth.store';
import type { LineGroup } from '../backend/railway-models';
import { RouteKnowledgeService } from '../backend/route-knowledge.service';
import { SessionList } from './session-list';

/**
 * The line groups and the open one. The open group is matched by identity, so after a new
 * fetch none of the new rows shows as open.
 */
export const LineGroupStore = signalStore(
  { providedIn: 'root' },
  withState({ selectedGroup: undefined as LineGroup | undefined }),
  withProps(() => {
    const service = inject(RouteKnowledgeService);
    return { _list: new SessionList<LineGroup>(inject(RailwayAuthStore).sessionId, () => service.getLineGroups()) };
  }),
  withComputed(({ _list }) => ({
    lineGroups: computed(() => _list.items()),
    routeKnowledgeLineGroups: computed(() => _list.items().filter((group) => group.customLine)),
    railwaySystemLineGroups: computed(() => _list.items().filter((group) => !group.customLine)),
    status: computed(() => _list.status()),
  })),
  withMethods((store) => ({
    setSelectedGroup(group: LineGroup | undefined): void {
      patchState(store, { selectedGroup: group });
    },
    reload(): Promise<void> {
      return store._list.reload();
    },
  })),
);
