import * as z from 'zod/mini';

/** One driving advice of the advisory service. */
export interface DasAdvice {
  /** Why the advice is given, in camel case ("trainDelayed", "trainCrossing", ...). */
  readonly reasonCode?: string;
  /** km/h; 999 stands for the maximum permitted speed. */
  readonly optimalSpeed?: number;
  readonly location?: string;
  /** Date-time text after which the advice is void. */
  readonly endValidity?: string;
}

/** One track section ahead of or behind the train. */
export interface SectionBlock {
  /** Present while another train occupies the section. */
  readonly trainCategory?: string;
  readonly averageSpeed?: number;
  /** Metres. */
  readonly distance?: number;
  /** The train is guided by cab signalling there. */
  readonly lzbOrEtcsLead?: boolean;
}

export interface DasC {
  readonly constantSpeedAdvice?: DasAdvice;
  readonly coastingAdvice?: DasAdvice;
}

export interface FarsightRearview {
  readonly endValidity?: string;
  readonly farsight?: readonly (SectionBlock | null)[];
  readonly rearview?: readonly (SectionBlock | null)[];
}

/** The advice the display reads. */
export interface DasData {
  readonly dasC: DasC | undefined;
  readonly farsightRearview: FarsightRearview | undefined;
}

// The service leaves fields out or sends null for them; both read as absent.
const optional = <T extends z.ZodMiniType>(type: T) =>
  z.optional(z.pipe(z.nullish(type), z.transform((value) => value ?? undefined)));

const adviceSchema = z.object({
  reasonCode: optional(z.string()),
  optimalSpeed: optional(z.number()),
  location: optional(z.string()),
  endValidity: optional(z.string()),
});

const sectionSchema = z.object({
  trainCategory: optional(z.string()),
  averageSpeed: optional(z.number()),
  distance: optional(z.number()),
  lzbOrEtcsLead: optional(z.boolean()),
});

const dasCSchema = z.object({
  constantSpeedAdvice: optional(adviceSchema),
  coastingAdvice: optional(adviceSchema),
});

const farsightRearviewSchema = z.object({
  endValidity: optional(z.string()),
  farsight: optional(z.array(z.nullable(sectionSchema))),
  rearview: optional(z.array(z.nullable(sectionSchema))),
});

/** The proxy's answer to an advice fetch; `result` other than "ok" carries nothing usable. */
export const dasFetchReplySchema = z.object({
  result: z.string(),
  pollInterval: optional(z.unknown()),
  dasC: optional(dasCSchema),
  farsightRearview: optional(farsightRearviewSchema),
});

export type DasFetchReply = z.infer<typeof dasFetchReplySchema>;

/** The sync server's envelope around a train binding's answer. */
export const trainBindingReplySchema = z.object({
  success: z.literal(true),
  result: z.object({
    result: z.literal('ok'),
    dasProxyUrl: optional(z.string()),
    dasCiTicket: optional(z.string()),
    trackDasC: optional(z.boolean()),
  }),
});

/** The least time between two advice fetches, whatever the service asks for. */
export const MIN_POLL_INTERVAL_MS = 1000;

/**
 * The interval a reply sets: its `pollInterval` in seconds as milliseconds, never under 1 s;
 * anything but a finite number above 0 keeps the interval held.
 */
export function servedPollInterval(pollInterval: unknown, held: number): number {
  if (typeof pollInterval !== 'number' || !Number.isFinite(pollInterval) || pollInterval <= 0) return held;
  return Math.max(MIN_POLL_INTERVAL_MS, pollInterval * 1000);
}

/**
 * Whether a proxy address may be fetched from: an absolute https address. The fetch runs in the
 * page with its origin, so any other scheme would reach our own or a local resource.
 */
export function acceptedProxyUrl(url: string | undefined): url is string {
  if (!url) return false;
  try {
    return new URL(url).protocol === 'https:';
  } catch {
    return false;
  }
}
