// The backend's records as far as the client reads them; unknown fields travel along unread.
import { z } from 'zod';

const id = z.number();
const text = z.string();

export const railwaySystemLineSchema = z.looseObject({ id, name: text });
export type RailwaySystemLine = z.infer<typeof railwaySystemLineSchema>;

export const railwayStationSchema = z.looseObject({
  id,
  name: text,
  idCode: text.nullish(),
  latitude: z.number().nullish(),
  longitude: z.number().nullish(),
  type: z.number().nullish(),
  fenceRadius: z.number().nullish(),
  outerRadius: z.number().nullish(),
  railwaySystemName: text.nullish(),
  railwayId: z.unknown().optional(),
  trailKm: z.unknown().optional(),
  railwaySystemLine: z.array(railwaySystemLineSchema).nullish(),
  isLink: z.boolean().nullish(),
  enhancedName: text.nullish(),
});
export type RailwayStation = z.infer<typeof railwayStationSchema>;

export const junctionEntrySchema = z.looseObject({ junction: railwayStationSchema, stationsBetween: z.array(railwayStationSchema) });
export type JunctionEntry = z.infer<typeof junctionEntrySchema>;

export const nextStationsReplySchema = z.looseObject({
  nextStations: z.array(railwayStationSchema),
  junctions: z.array(junctionEntrySchema),
});
export type NextStationsReply = z.infer<typeof nextStationsReplySchema>;

export const railwaySystemSchema = z.looseObject({ id, name: text, shortName: text.nullish(), systemIdentifier: text.nullish() });
export type RailwaySystem = z.infer<typeof railwaySystemSchema>;

export const lineGroupSchema = z.looseObject({ id, name: text, customLine: z.boolean(), railwaySystemId: id.nullish() });
export type LineGroup = z.infer<typeof lineGroupSchema>;

export const lineInformationSchema = z.looseObject({
  lineId: z.union([id, text]),
  lineName: text.nullish(),
  start: text.nullish(),
  destination: text.nullish(),
  lastDriven: text.nullish(),
  validUntil: text.nullish(),
  coverage: z.number().nullish(),
  validCoverage: z.number().nullish(),
  hasSoonExpiringKnowledge: z.boolean().nullish(),
  customLine: z.boolean(),
  routeknowledgeLineId: id.nullish(),
  railwaySystemLineId: id.nullish(),
});
export type LineInformation = z.infer<typeof lineInformationSchema>;

export const userSegmentKnowledgeSchema = z.looseObject({
  segmentId: id,
  startStation: text.nullish(),
  destination: text.nullish(),
  lastDriven: text.nullish(),
  knowledgeUntil: text.nullish(),
  knowledgeState: text.nullish(),
  externalVideoIds: z.array(z.union([id, text])).nullish(),
});
export type UserSegmentKnowledge = z.infer<typeof userSegmentKnowledgeSchema>;

export const routeKnowledgeMapEntrySchema = z.looseObject({
  coordinates: z.array(z.unknown()),
  validity: text.nullish(),
  fromStationName: text.nullish(),
  toStationName: text.nullish(),
  railwaySystemName: text.nullish(),
  railwaySystemLineName: text.nullish(),
});
export type RouteKnowledgeMapEntry = z.infer<typeof routeKnowledgeMapEntrySchema>;

export const customerStationSchema = z.looseObject({ station: railwayStationSchema, canBeUpdated: z.boolean().nullish() });
export type CustomerStation = z.infer<typeof customerStationSchema>;

export const userStationKnowledgeSchema = z.looseObject({
  station: railwayStationSchema,
  knowledgeUntil: text.nullish(),
  lastActivity: text.nullish(),
  userId: id.nullish(),
  state: text.nullish(),
  railwaySystemName: text.nullish(),
});
export type UserStationKnowledge = z.infer<typeof userStationKnowledgeSchema>;

export const knowledgeLocoTypeSchema = z.looseObject({
  id,
  locoTypeShort: text,
  locoTypeLong: text.nullish(),
  active: z.boolean().nullish(),
});
export type KnowledgeLocoType = z.infer<typeof knowledgeLocoTypeSchema>;

export const userLocoTypeKnowledgeSchema = z.looseObject({
  locomotionTypeId: id,
  lastDrivenAt: text.nullish(),
  knowledgeUntil: text.nullish(),
  state: text.nullish(),
});
export type UserLocoTypeKnowledge = z.infer<typeof userLocoTypeKnowledgeSchema>;

const namedSchema = z.looseObject({ name: text.nullish() });
export const externalVideoMetaDataSchema = z.looseObject({
  id: z.union([id, text]),
  name: text.nullish(),
  segmentMetaData: z
    .array(
      z.looseObject({
        lineName: text.nullish(),
        infrastructureName: text.nullish(),
        from: namedSchema.nullish(),
        destination: namedSchema.nullish(),
      }),
    )
    .nullish(),
});
export type ExternalVideoMetaData = z.infer<typeof externalVideoMetaDataSchema>;

/** Lists whose records later pages read field by field. */
const stationCodeSchema = z.looseObject({ idCode: text.nullish(), name: text.nullish() });

export const trackedRideSchema = z.looseObject({
  id,
  startStation: stationCodeSchema.extend({ enhancedName: text.nullish() }).nullish(),
  endStation: stationCodeSchema.extend({ enhancedName: text.nullish() }).nullish(),
  trainNumber: text.nullish(),
  createdAt: text.nullish(),
  userId: id.nullish(),
  failed: z.boolean().nullish(),
});
export type TrackedRide = z.infer<typeof trackedRideSchema>;

/** What may follow a station: records from the ride list, display texts from the offered stations. */
export const nextStationEntrySchema = z.union([text, stationCodeSchema]);
export type NextStationEntry = z.infer<typeof nextStationEntrySchema>;

export const trackedRideStationSchema = railwayStationSchema.extend({
  isCalculated: z.boolean().nullish(),
  nextStations: z.array(nextStationEntrySchema).nullish(),
  nextIsMissing: z.boolean().nullish(),
});
export type TrackedRideStation = z.infer<typeof trackedRideStationSchema>;

export const addStationResultSchema = z.looseObject({ gapClosed: z.unknown().optional() });

export const recordListSchema = z.array(z.looseObject({}));
export type BackendRecord = z.infer<typeof recordListSchema>[number];
