import * as z from 'zod/mini';

export interface LocoType {
  readonly id: number | string;
  readonly typeShort: string;
  readonly typeLong: string;
}

/** A station entry kept exactly as the sync server sent it; the client reads these fields. */
export interface GeoStation {
  readonly uopId: number;
  readonly idCode: string;
  readonly name: string;
  readonly lat: number;
  readonly lon: number;
  readonly [more: string]: unknown;
}

export const DIGITAL_ORDER_VELB_USER_ROLES = ['LeadingTrainDriver', 'NonLeadingTrainDriver', 'Attendant'] as const;
export type DigitalOrderVelbUserRole = (typeof DIGITAL_ORDER_VELB_USER_ROLES)[number];

export type { VelbAccessData } from '../core/configuration/configuration.store';

const serverLocoType = z.object({ id: z.union([z.number(), z.string()]), locoTypeShort: z.string(), locoTypeLong: z.optional(z.unknown()) });
const storedLocoType = z.object({ id: z.union([z.number(), z.string()]), typeShort: z.string(), typeLong: z.string() });
const station = z.looseObject({ idCode: z.string(), name: z.string(), lat: z.number(), lon: z.number() });

const okReply = <T extends z.ZodMiniType>(result: T) => z.object({ success: z.literal(true), result });

export const locoTypesReplySchema = okReply(z.array(z.unknown()));
export const stationsReplySchema = okReply(z.object({ version: z.string(), geoStations: z.array(z.unknown()) }));

/** The usable entries of a list and how many were skipped. */
export interface Kept<T> {
  readonly kept: T[];
  readonly skipped: number;
}

function keepValid<T>(list: readonly unknown[], take: (entry: unknown) => T | undefined): Kept<T> {
  const kept: T[] = [];
  for (const entry of list) {
    const value = take(entry);
    if (value !== undefined) kept.push(value);
  }
  return { kept, skipped: list.length - kept.length };
}

/** Server entries to `LocoType`, in the server's order; an entry without `id` or a text `locoTypeShort` is skipped. */
export function locoTypesFromServer(list: readonly unknown[]): Kept<LocoType> {
  return keepValid(list, (entry) => {
    const parsed = serverLocoType.safeParse(entry);
    if (!parsed.success) return undefined;
    const { id, locoTypeShort, locoTypeLong } = parsed.data;
    return { id, typeShort: locoTypeShort, typeLong: typeof locoTypeLong === 'string' ? locoTypeLong : '' };
  });
}

/** Station entries as received; one without text `idCode`/`name` or finite `lat`/`lon` is skipped. */
export function stationsFromServer(list: readonly unknown[]): Kept<GeoStation> {
  return keepValid(list, (entry) => (station.safeParse(entry).success ? (entry as GeoStation) : undefined));
}

export const storedLocoTypesSchema = z.array(storedLocoType);
export const storedStationsSchema = z.array(station);
export const storedStationsVersionSchema = z.optional(z.string());
