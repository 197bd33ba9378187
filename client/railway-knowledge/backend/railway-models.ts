// The backend's records as far as the client reads them; unknown fields travel along unread.
import * as z from 'zod/mini';

const id = z.number();
const text = z.string();

export const railwaySystemLineSchema = z.looseObject({ id, name: text });
export type RailwaySystemLine = z.infer<typeof railwaySystemLineSchema>;

export const railwayStationSchema = z.looseObject({
  id,
  name: text,
  idCode: z.nullish(text),
  latitude: z.nullish(z.number()),
  longitude: z.nullish(z.number()),
  type: z.nullish(z.number()),
  fenceRadius: z.nullish(z.number()),
  outerRadius: z.nullish(z.number()),
  railwaySystemName: z.nullish(text),
  railwayId: z.optional(z.unknown()),
  trailKm: z.optional(z.unknown()),
  railwaySystemLine: z.nullish(z.array(railwaySystemLineSchema)),
  isLink: z.nullish(z.boolean()),
  enhancedName: z.nullish(text),
});
export type RailwayStation = z.infer<typeof railwayStationSchema>;

export const junctionEntrySchema = z.looseObject({ junction: railwayStationSchema, stationsBetween: z.array(railwayStationSchema) });
export type JunctionEntry = z.infer<typeof junctionEntrySchema>;

export const nextStationsReplySchema = z.looseObject({
  nextStations: z.array(railwayStationSchema),
  junctions: z.array(junctionEntrySchema),
});
export type NextStationsReply = z.infer<typeof nextStationsReplySchema>;

export const railwaySystemSchema = z.looseObject({ id, name: text, shortName: z.nullish(text), systemIdentifier: z.nullish(text) });
export type RailwaySystem = z.infer<typeof railwaySystemSchema>;

export const lineGroupSchema = z.looseObject({ id, name: text, customLine: z.boolean(), railwaySystemId: z.nullish(id) });
export type LineGroup = z.infer<typeof lineGroupSchema>;

export const lineInformationSchema = z.looseObject({
  lineId: z.union([id, text]),
  lineName: z.nullish(text),
  start: z.nullish(text),
  destination: z.nullish(text),
  lastDriven: z.nullish(text),
  validUntil: z.nullish(text),
  coverage: z.nullish(z.number()),
  validCoverage: z.nullish(z.number()),
  hasSoonExpiringKnowledge: z.nullish(z.boolean()),
  customLine: z.boolean(),
  routeknowledgeLineId: z.nullish(id),
  railwaySystemLineId: z.nullish(id),
});
export type LineInformation = z.infer<typeof lineInformationSchema>;

export const userSegmentKnowledgeSchema = z.looseObject({
  segmentId: id,
  startStation: z.nullish(text),
  destination: z.nullish(text),
  lastDriven: z.nullish(text),
  knowledgeUntil: z.nullish(text),
  knowledgeState: z.nullish(text),
  externalVideoIds: z.nullish(z.array(z.union([id, text]))),
});
export type UserSegmentKnowledge = z.infer<typeof userSegmentKnowledgeSchema>;

export const routeKnowledgeMapEntrySchema = z.looseObject({
  coordinates: z.array(z.unknown()),
  validity: z.nullish(text),
  fromStationName: z.nullish(text),
  toStationName: z.nullish(text),
  railwaySystemName: z.nullish(text),
  railwaySystemLineName: z.nullish(text),
});
export type RouteKnowledgeMapEntry = z.infer<typeof routeKnowledgeMapEntrySchema>;

export const customerStationSchema = z.looseObject({ station: railwayStationSchema, canBeUpdated: z.nullish(z.boolean()) });
export type CustomerStation = z.infer<typeof customerStationSchema>;

export const userStationKnowledgeSchema = z.looseObject({
  station: railwayStationSchema,
  knowledgeUntil: z.nullish(text),
  lastActivity: z.nullish(text),
  userId: z.nullish(id),
  state: z.nullish(text),
  railwaySystemName: z.nullish(text),
});
export type UserStationKnowledge = z.infer<typeof userStationKnowledgeSchema>;

export const knowledgeLocoTypeSchema = z.looseObject({
  id,
  locoTypeShort: text,
  locoTypeLong: z.nullish(text),
  active: z.nullish(z.boolean()),
});
export type KnowledgeLocoType = z.infer<typeof knowledgeLocoTypeSchema>;

export const userLocoTypeKnowledgeSchema = z.looseObject({
  locomotionTypeId: id,
  lastDrivenAt: z.nullish(text),
  knowledgeUntil: z.nullish(text),
  state: z.nullish(text),
});
export type UserLocoTypeKnowledge = z.infer<typeof userLocoTypeKnowledgeSchema>;

const namedSchema = z.looseObject({ name: z.nullish(text) });
export const externalVideoMetaDataSchema = z.looseObject({
  id: z.union([id, text]),
  name: z.nullish(text),
  segmentMetaData: z.nullish(
    z.array(
      z.looseObject({
        lineName: z.nullish(text),
        infrastructureName: z.nullish(text),
        from: z.nullish(namedSchema),
        destination: z.nullish(namedSchema),
      }),
    ),
  ),
});
export type ExternalVideoMetaData = z.infer<typeof externalVideoMetaDataSchema>;

/** Lists whose records later pages read field by field. */
const stationCodeSchema = z.looseObject({ idCode: z.nullish(text), name: z.nullish(text) });

export const trackedRideSchema = z.looseObject({
  id,
  startStation: z.nullish(z.extend(stationCodeSchema, { enhancedName: z.nullish(text) })),
  endStation: z.nullish(z.extend(stationCodeSchema, { enhancedName: z.nullish(text) })),
  trainNumber: z.nullish(text),
  createdAt: z.nullish(text),
  userId: z.nullish(id),
  failed: z.nullish(z.boolean()),
});
export type TrackedRide = z.infer<typeof trackedRideSchema>;

/** What may follow a station: records from the ride list, display texts from the offered stations. */
export const nextStationEntrySchema = z.union([text, stationCodeSchema]);
export type NextStationEntry = z.infer<typeof nextStationEntrySchema>;

export const trackedRideStationSchema = z.extend(railwayStationSchema, {
  isCalculated: z.nullish(z.boolean()),
  nextStations: z.nullish(z.array(nextStationEntrySchema)),
  nextIsMissing: z.nullish(z.boolean()),
});
export type TrackedRideStation = z.infer<typeof trackedRideStationSchema>;

export const addStationResultSchema = z.looseObject({ gapClosed: z.optional(z.unknown()) });

export const recordListSchema = z.array(z.looseObject({}));
export type BackendRecord = z.infer<typeof recordListSchema>[number];
