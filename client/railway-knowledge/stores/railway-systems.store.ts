import { computed, inject } from '@angular/core';
import { patchState, signalStore, withComputed, withMethods, withProps, withState } from '@ngrx/signals';

import { RailwayAuthStore } from '../backend/railway-auth.store';
import type { RailwaySystem } from '../backend/railway-models';
import { RouteKnowledgeService } from '../backend/route-knowledge.service';
import { SessionList } from './session-list';

const collator = new Intl.Collator();

/** Networks by short name, or name without one, in the locale's order. */
export function sortRailwaySystems(systems: readonly RailwaySystem[]): RailwaySystem[] {
  const key = (system: RailwaySystem) => system.shortName ?? system.name;
  return [...systems].sort((a, b) => collator.compare(key(a), key(b)));
}

/** The rail networks and the user's choice among them; every new list is chosen whole. */
export const RailwaySystemsStore = signalStore(
  { providedIn: 'root' },
  withState({ selectedRailwaySystemIds: new Set<number>() as ReadonlySet<number> }),
  withProps((store) => {
    const service = inject(RouteKnowledgeService);
    const list = new SessionList<RailwaySystem>(
      inject(RailwayAuthStore).sessionId,
      async () => sortRailwaySystems(await service.getAvailableRailwaySystems()),
      (systems) => patchState(store, { selectedRailwaySystemIds: new Set(systems.map((system) => system.id)) }),
    );
    return { _list: list };
  }),
  withComputed(({ _list }) => ({
    railwaySystems: computed(() => _list.items()),
    status: computed(() => _list.status()),
  })),
  withMethods((store) => ({
    changeSelectedRailwaySystemIds(ids: readonly number[]): void {
      patchState(store, { selectedRailwaySystemIds: new Set(ids) });
    },
    selectAllRailwaySystems(): void {
      patchState(store, { selectedRailwaySystemIds: new Set(store.railwaySystems().map((system) => system.id)) });
    },
    deselectAllRailwaySystems(): void {
      patchState(store, { selectedRailwaySystemIds: new Set<number>() });
    },
    reload(): Promise<void> {
      return store._list.reload();
    },
  })),
);
