import { computed, inject } from '@angular/core';
import { signalStore, withComputed, withMethods, withProps } from '@ngrx/signals';

import { toLocalDateString } from '../../core/clock/calendar';
import { RailwayAuthStore } from '../backend/railway-auth.store';
import { RailwayHttpService } from '../backend/railway-http.service';
import type { CustomerStation, RailwayStation, UserStationKnowledge } from '../backend/railway-models';
import { RouteKnowledgeService } from '../backend/route-knowledge.service';
import { KnowledgeState } from '../stores/knowledge-kinds';
import { injectChangeToasts, isSessionTimeout, localeCollator, reportedChange } from '../stores/knowledge-change';
import { KnowledgeViewStore } from '../stores/knowledge-view.store';
import { SessionList } from '../stores/session-list';
import { RailwayUserStore } from '../user/railway-user.store';

export interface StationKnowledgeRow {
  readonly station: RailwayStation;
  readonly knowledgeUntil: string | null | undefined;
  readonly lastActivity: string | null | undefined;
  readonly userId: number | null | undefined;
  readonly state: string | null | undefined;
  readonly canBeUpdated: boolean;
  readonly railwaySystemName: string | null | undefined;
}

/** The user's station knowledge joined with the customer's stations: updatable rows first, then by name. */
export function stationKnowledgeRows(
  knowledge: readonly UserStationKnowledge[],
  customerStations: readonly CustomerStation[],
  onlyEndangered: boolean,
): StationKnowledgeRow[] {
  const updatable = new Map(customerStations.map((entry) => [entry.station.id, entry.canBeUpdated === true]));
  return knowledge
    .map(({ station, knowledgeUntil, lastActivity, userId, state, railwaySystemName }) => ({
      station,
      knowledgeUntil,
      lastActivity,
      userId,
      state,
      railwaySystemName,
      canBeUpdated: updatable.get(station.id) ?? false,
    }))
    .sort((a, b) => Number(b.canBeUpdated) - Number(a.canBeUpdated) || localeCollator.compare(a.station.name, b.station.name))
    .filter((row) => !onlyEndangered || row.state === KnowledgeState.Endangered);
}

/** The customer's stations and the selected user's station knowledge, with its changes. */
export const StationKnowledgeStore = signalStore(
  { providedIn: 'root' },
  withProps(() => {
    const service = inject(RouteKnowledgeService);
    const sessionId = inject(RailwayAuthStore).sessionId;
    return {
      _customerStations: new SessionList(sessionId, () => service.getCustomerStations()),
      _userKnowledge: new SessionList(sessionId, () => service.getUserStationKnowledge()),
      _http: inject(RailwayHttpService),
      _users: inject(RailwayUserStore),
      _toasts: injectChangeToasts(),
    };
  }),
  withComputed((store, view = inject(KnowledgeViewStore)) => ({
    customerStations: computed(() => [...store._customerStations.items()].sort((a, b) => localeCollator.compare(a.station.name, b.station.name))),
    userStationKnowledgeTableData: computed(() =>
      stationKnowledgeRows(store._userKnowledge.items(), store._customerStations.items(), view.filterForSoonExpiringKnowledge()),
    ),
  })),
  withMethods((store) => {
    const stationData = (stationIds: readonly number[]) => ({ stationIds: [...stationIds] });
    const userId = () => store._users.selectedUser().id;
    /** The backend's result ("ok" when done); the knowledge is fetched again after "ok". */
    const addOrUpdate = async (stationIds: readonly number[], lastDrivenAt: string): Promise<unknown> => {
      const result = await store._http.doPostRequest('stationknowledge/addStationKnowledge', [
        ['data', stationData(stationIds)],
        ['lastDrivenAt', lastDrivenAt],
        ['userId', userId()],
      ]);
      if (result === 'ok') void store._userKnowledge.reload();
      return result;
    };
    return {
      addOrUpdateStationKnowledge: addOrUpdate,

      async updateUserStationKnowledge(stationIds: readonly number[], date: Date): Promise<boolean> {
        try {
          const result = await addOrUpdate(stationIds, toLocalDateString(date));
          if (result === 'ok') {
            store._toasts.success('railwayKnowledge.updateStationKnowledgeSuccessMessage');
            return true;
          }
          store._toasts.failure('railwayKnowledge.updateStationKnowledgeErrorMessage');
        } catch (error) {
          if (!isSessionTimeout(error)) store._toasts.failure('railwayKnowledge.updateStationKnowledgeErrorMessage');
        }
        return false;
      },

      deleteUserStationKnowledge(stationIds: readonly number[]): Promise<boolean> {
        return reportedChange(
          store._toasts,
          () =>
            store._http.doPostRequest('stationknowledge/deleteUserStationKnowledge', [
              ['data', stationData(stationIds)],
              ['userId', userId()],
            ]),
          { success: 'railwayKnowledge.deleteStationKnowledgeSuccessMessage', failure: 'railwayKnowledge.deleteStationKnowledgeErrorMessage' },
          () => void store._userKnowledge.reload(),
        );
      },
    };
  }),
);
