import { computed, inject } from '@angular/core';
import { signalStore, withComputed, withMethods, withProps } from '@ngrx/signals';

import { toLocalDateString } from '../../core/clock/calendar';
import { withLogger } from '../../core/store/logger.feature';
import { RailwayAuthStore } from '../backend/railway-auth.store';
import { RailwayHttpService } from '../backend/railway-http.service';
import type { KnowledgeLocoType, UserLocoTypeKnowledge } from '../backend/railway-models';
import { RouteKnowledgeService } from '../backend/route-knowledge.service';
import { KnowledgeState } from '../stores/knowledge-kinds';
import { injectChangeToasts, isSessionTimeout, localeCollator, reportedChange } from '../stores/knowledge-change';
import { KnowledgeViewStore } from '../stores/knowledge-view.store';
import { SessionList } from '../stores/session-list';
import { RailwayUserStore } from '../user/railway-user.store';

export interface LocoTypeKnowledgeRow {
  readonly locoType: KnowledgeLocoType;
  readonly active: boolean;
  readonly userLocoTypeKnowledge?: UserLocoTypeKnowledge;
  readonly state?: string | null;
}

/** Active loco types first, each part by short name; a missing `active` counts as inactive. */
export function sortLocoTypes(types: readonly KnowledgeLocoType[]): KnowledgeLocoType[] {
  return [...types].sort((a, b) => Number(b.active === true) - Number(a.active === true) || localeCollator.compare(a.locoTypeShort, b.locoTypeShort));
}

/** One row per loco type, with the user's entry where there is one. */
export function locoTypeRows(types: readonly KnowledgeLocoType[], knowledge: readonly UserLocoTypeKnowledge[], onlyEndangered: boolean): LocoTypeKnowledgeRow[] {
  const byType = new Map(knowledge.map((entry) => [entry.locomotionTypeId, entry]));
  return types
    .map((locoType) => {
      const entry = byType.get(locoType.id);
      return { locoType, active: locoType.active === true, ...(entry ? { userLocoTypeKnowledge: entry, state: entry.state } : {}) };
    })
    .filter((row) => !onlyEndangered || row.state === KnowledgeState.Endangered);
}

/** The loco types and the selected user's loco-type knowledge, with its changes. */
export const LocoTypeStore = signalStore(
  { providedIn: 'root' },
  withLogger('LocoTypeStore'),
  withProps(() => {
    const service = inject(RouteKnowledgeService);
    const sessionId = inject(RailwayAuthStore).sessionId;
    return {
      _locoTypes: new SessionList(sessionId, () => service.getLocoTypes()),
      _userKnowledge: new SessionList(sessionId, () => service.getUserLocoTypeKnowledge()),
      _http: inject(RailwayHttpService),
      _users: inject(RailwayUserStore),
      _toasts: injectChangeToasts(),
    };
  }),
  withComputed((store, view = inject(KnowledgeViewStore)) => {
    const locoTypes = computed(() => sortLocoTypes(store._locoTypes.items()));
    return {
      locoTypes,
      activeLocoTypes: computed(() => locoTypes().filter((type) => type.active === true)),
      userLocoTypeKnowledgeTableData: computed(() => locoTypeRows(locoTypes(), store._userKnowledge.items(), view.filterForSoonExpiringKnowledge())),
    };
  }),
  withMethods((store) => {
    /** The backend's result, unread. */
    const add = async (locoType: number, validity: string, userId?: number, reload = true): Promise<unknown> => {
      const params: [string, unknown][] = [
        ['locoType', locoType],
        ['validity', validity],
      ];
      if (userId !== undefined) params.push(['userId', userId]);
      const result = await store._http.doPostRequest('locotypeknowledge/addUserLocoTypeKnowledge', params);
      if (reload) void store._userKnowledge.reload();
      store._info('Locomotive type knowledge added.', { outcome: 'success' });
      return result;
    };
    return {
      addUserLocoTypeKnowledge: add,

      /** One add after another, stopping at the first failure; the knowledge is fetched again either way. */
      async updateLocoTypeKnowledge(locoTypeIds: readonly number[], date: Date): Promise<boolean> {
        const validity = toLocalDateString(date);
        try {
          for (const id of locoTypeIds) await add(id, validity, store._users.selectedUser().id, false);
          store._toasts.success('railwayKnowledge.updateLocoTypeKnowledgeSuccessMessage');
          return true;
        } catch (error) {
          if (!isSessionTimeout(error)) store._toasts.failure('railwayKnowledge.updateLocoTypeKnowledgeErrorMessage');
          return false;
        } finally {
          // Also after a failure: the entries sent before it have changed.
          void store._userKnowledge.reload();
        }
      },

      deleteLocoTypeKnowledge(locoTypeIds: readonly number[]): Promise<boolean> {
        return reportedChange(
          store._toasts,
          () =>
            store._http.doPostRequest('locotypeknowledge/deleteUserLocoTypeKnowledge', [
              ['data', { locoTypeIds: [...locoTypeIds] }],
              ['userId', store._users.selectedUser().id],
            ]),
          { success: 'railwayKnowledge.deleteLocoTypeKnowledgeSuccessMessage', failure: 'railwayKnowledge.deleteLocoTypeKnowledgeErrorMessage' },
          () => void store._userKnowledge.reload(),
        );
      },
    };
  }),
);
