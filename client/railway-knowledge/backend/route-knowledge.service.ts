import { Injectable, inject } from '@angular/core';
import * as z from 'zod/mini';

import { toLocalDateString } from '../../core/clock/calendar';
import type { FormFields } from '../../core/sync-http/form-encoding';
import { RailwayUserStore } from '../user/railway-user.store';
import {
  type CustomerStation,
  type KnowledgeLocoType,
  type UserLocoTypeKnowledge,
  type UserStationKnowledge,
  customerStationSchema,
  knowledgeLocoTypeSchema,
  userLocoTypeKnowledgeSchema,
  userStationKnowledgeSchema,
  type LineGroup,
  type LineInformation,
  type NextStationsReply,
  type RailwayStation,
  type RailwaySystem,
  type RouteKnowledgeMapEntry,
  type UserSegmentKnowledge,
  lineGroupSchema,
  lineInformationSchema,
  nextStationsReplySchema,
  railwayStationSchema,
  railwaySystemSchema,
  type TrackedRide,
  type TrackedRideStation,
  addStationResultSchema,
  trackedRideSchema,
  trackedRideStationSchema,
  routeKnowledgeMapEntrySchema,
  userSegmentKnowledgeSchema,
} from './railway-models';
import { RailwayHttpService } from './railway-http.service';
import { parseResult } from './railway-reply';
import { StationHelper } from './station-helper';

type Id = number;

const stationsReply = z.looseObject({ stations: z.array(railwayStationSchema) });

/** One operation per backend path; each resolves with the reply's `result` once it was checked. */
@Injectable({ providedIn: 'root' })
export class RouteKnowledgeService {
  private readonly http = inject(RailwayHttpService);
  private readonly railwayUsers = inject(RailwayUserStore);

  private readonly ownUser = () => this.railwayUsers.selectedUser().id;

  private async post<T>(path: string, schema: z.ZodMiniType<T>, params?: FormFields): Promise<T> {
    return parseResult(schema, await this.http.doPostRequest(path, params));
  }

  getAvailableRailwaySystems(): Promise<RailwaySystem[]> {
    return this.post('railwaysystem/getAvailableRailwaySystems', z.array(railwaySystemSchema));
  }

  getLineGroups(): Promise<LineGroup[]> {
    return this.post('routeknowledgelinegroup/getLineGroups', z.array(lineGroupSchema));
  }

  getLineInformationForGroup(group: LineGroup): Promise<LineInformation[]> {
    const path = group.customLine
      ? 'routeknowledge/getRouteKnowledgeLineInformationForGroup'
      : 'routeknowledge/getRailwaySystemLineInformationForGroup';
    return this.post(path, z.array(lineInformationSchema), [['groupId', group.id]]);
  }

  getUserSegmentKnowledgeForLineInformation(line: LineInformation): Promise<UserSegmentKnowledge[]> {
    const [path, lineId] = line.customLine
      ? ['routeknowledge/getUserSegmentKnowledgeForRouteKnowledgeLine', line.routeknowledgeLineId]
      : ['routeknowledge/getUserSegmentKnowledgeForRailwaySystemLine', line.railwaySystemLineId];
    return this.post(path, z.array(userSegmentKnowledgeSchema), [
      ['line', lineId],
      ['userId', this.ownUser()],
    ]);
  }

  updateUserSegmentKnowledge(segmentIds: readonly Id[], lastDrivenDate: Date): Promise<unknown> {
    return this.post('syncrideknowledge/updateRouteKnowledge', z.unknown(), [
      ['segmentIds', segmentIds.join(',')],
      ['lastDrivenDate', toLocalDateString(lastDrivenDate)],
      ['user', this.ownUser()],
    ]);
  }

  deleteUserSegmentKnowledge(segmentIds: readonly Id[]): Promise<unknown> {
    return this.post('syncrideknowledge/deleteRouteKnowledge', z.unknown(), [
      ['segmentIds', segmentIds.join(',')],
      ['user', this.ownUser()],
    ]);
  }

  getRouteKnowledgeMapData(): Promise<RouteKnowledgeMapEntry[]> {
    return this.post('routeknowledge/getRouteKnowledgeMapData', z.array(routeKnowledgeMapEntrySchema));
  }

  async getAvailableStations(): Promise<RailwayStation[]> {
    return (await this.post('railwaysystem/getAvailableStations', stationsReply)).stations;
  }

  /** Stations and junctions on several lines come back once per line. */
  async getNextAvailableStations(currentStationId: Id, previousStationId?: Id): Promise<NextStationsReply> {
    const params: [string, unknown][] = [['currentStationId', currentStationId]];
    if (previousStationId) params.push(['previousStationId', previousStationId]);
    const reply = await this.post('railwaysystem/getNextStations', nextStationsReplySchema, params);
    return {
      ...reply,
      nextStations: reply.nextStations.flatMap(StationHelper.expandByLine),
      junctions: reply.junctions.flatMap((entry) =>
        StationHelper.expandByLine(entry.junction).map((junction) => ({ ...entry, junction, stationsBetween: entry.stationsBetween })),
      ),
    };
  }

  getCustomerStations(): Promise<CustomerStation[]> {
    return this.post('stationknowledge/getCustomerStations', z.array(customerStationSchema));
  }

  getUserStationKnowledge(): Promise<UserStationKnowledge[]> {
    return this.post('stationknowledge/getUserStationKnowledge', z.array(userStationKnowledgeSchema));
  }

  getLocoTypes(): Promise<KnowledgeLocoType[]> {
    return this.post('locotypeknowledge/getLocoTypes', z.array(knowledgeLocoTypeSchema));
  }

  getUserLocoTypeKnowledge(): Promise<UserLocoTypeKnowledge[]> {
    return this.post('locotypeknowledge/getUserLocoTypeKnowledge', z.array(userLocoTypeKnowledgeSchema));
  }

  getTrackedRides(): Promise<TrackedRide[]> {
    return this.post('trackedride/getTrackedRides', z.array(trackedRideSchema));
  }

  getTrackedRideStations(rideId: Id): Promise<TrackedRideStation[]> {
    return this.post('trackedride/getTrackedRideStations', z.array(trackedRideStationSchema), [['incompleteRide', rideId]]);
  }

  /** Only a `gapClosed` of `true` closes the gap. */
  addStationToTrackedRide(rideId: Id, stationId: Id, lineId: Id | undefined, pos: number): Promise<{ gapClosed?: unknown }> {
    return this.post('trackedride/addStation', addStationResultSchema, [
      ['incompleteRide', rideId],
      ['stationId', stationId],
      ['lineId', lineId],
      ['pos', pos],
    ]);
  }

  removeStationFromTrackedRide(rideId: Id, pos: number): Promise<unknown> {
    return this.post('trackedride/removeStation', z.unknown(), [
      ['incompleteRide', rideId],
      ['pos', pos],
    ]);
  }

  finishTrackedRide(rideId: Id): Promise<unknown> {
    return this.post('trackedride/finishTrackedRide', z.unknown(), [['incompleteRide', rideId]]);
  }

  deleteTrackedRide(rideId: Id): Promise<unknown> {
    return this.post('trackedride/deleteTrackedRide', z.unknown(), [['incompleteRide', rideId]]);
  }

  revertTrackedRide(rideId: Id): Promise<unknown> {
    return this.post('trackedride/revertTrackedRide', z.unknown(), [['incompleteRide', rideId]]);
  }

  /** The segments as the add-route page builds them; the train number is fixed. */
  addRidesFromRailwayKnowledgeManager(createdOn: Date, idCodes: readonly unknown[]): Promise<unknown> {
    const rides = { createdOn: toLocalDateString(createdOn), trainNumber: '00000', idCodes };
    return this.post('syncrideknowledge/addRidesFromRailwayKnowledgeManager', z.unknown(), [['rides', rides]]);
  }
}
