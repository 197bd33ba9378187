// What the driver-advisory bar shows, as pure functions of the advice and the clock.
import { isValid, parseISO } from 'date-fns';

import type { DasAdvice, DasC, FarsightRearview, SectionBlock } from '../drive-advisory-records';

export type SectionDirection = 'farsight' | 'rearview';
export type SectionEntry = SectionBlock | null;

/** How many empty sections a side shows without valid section data. */
export const EMPTY_SECTION_COUNT = 5;
/** A row narrower than this puts its texts at its start. */
export const NARROW_ROW_PX = 150;
/** The gap between two sections of a row. */
export const SECTION_GAP_PX = 4;

const ICON_BASE = '/assets/k3v3-icons-colourable/drive-advisory-';
const NO_ICON_REASON = 'trainDelayed';
const VMAX = 999;
const PLAIN_CODE = /^[A-Za-z0-9]+$/;
const GERMAN_METRES = new Intl.NumberFormat('de-DE', { maximumFractionDigits: 0, useGrouping: true });

/**
 * Whether something with this `endValidity` still holds at `now`: nothing given holds; a text
 * that does not parse counts as passed, so advice of unknown age never stays on screen.
 */
export function stillValid(endValidity: string | undefined, now: number): boolean {
  if (endValidity === undefined) return true;
  const end = parseISO(endValidity);
  return isValid(end) && end.getTime() > now;
}

/** The constant-speed advice first, else the coasting advice, while it is valid. */
export function currentAdvice(dasC: DasC | undefined, now: number): DasAdvice | undefined {
  const advice = dasC?.constantSpeedAdvice ?? dasC?.coastingAdvice;
  return advice && stillValid(advice.endValidity, now) ? advice : undefined;
}

const emptySections = (): SectionEntry[] => Array.from({ length: EMPTY_SECTION_COUNT }, () => null);

/** The sections of one side as laid out from left to right: the rear view reversed, so both sides end at the train. */
export function sectionsOf(data: FarsightRearview | undefined, direction: SectionDirection, now: number): SectionEntry[] {
  const list = data && stillValid(data.endValidity, now) ? data[direction] : undefined;
  if (!list) return emptySections();
  return direction === 'rearview' ? [...list].reverse() : [...list];
}

/**
 * The reason's icon file: none for "trainDelayed" or no code; a code of anything but ASCII
 * letters and digits gives none either, since it would become part of an asset path.
 */
export function reasonIcon(reasonCode: string | undefined): string | undefined {
  if (!reasonCode || reasonCode === NO_ICON_REASON || !PLAIN_CODE.test(reasonCode)) return undefined;
  return `${ICON_BASE}${reasonCode.replace(/[A-Z]/g, (capital) => `-${capital.toLowerCase()}`)}.svg`;
}

/** The speed box's text: none for no speed or 0, "VMax" for the maximum permitted speed. */
export function speedText(optimalSpeed: number | undefined): string | undefined {
  if (optimalSpeed === undefined || optimalSpeed === 0) return undefined;
  return optimalSpeed === VMAX ? 'VMax' : String(optimalSpeed);
}

/** The place with exactly one blank before each opening parenthesis. */
export function placeText(location: string | undefined): string {
  if (!location) return '';
  let out = '';
  let blanks = '';
  // One pass: a run of white space is held back until the next character says what it becomes.
  for (const char of location) {
    if (/\s/.test(char)) {
      blanks += char;
      continue;
    }
    out += char === '(' ? ' (' : blanks + char;
    blanks = '';
  }
  return out + blanks;
}

export interface AdviceClasses {
  readonly icon: 'no-speed' | 'reason-only' | undefined;
  readonly speed: 'no-reason' | 'speed-only' | undefined;
}

/** The box classes: an icon box without speed, a speed box without icon, each by whether a place shows. */
export function adviceClasses(hasIcon: boolean, hasSpeed: boolean, hasPlace: boolean): AdviceClasses {
  return {
    icon: hasSpeed ? undefined : hasPlace ? 'no-speed' : 'reason-only',
    speed: hasIcon ? undefined : hasPlace ? 'no-reason' : 'speed-only',
  };
}

const occupied = (entry: SectionEntry) => !!entry?.trainCategory;

/** The occupied section nearest the train: the first ahead, the last of the reversed rear view. */
export function labelledSection(entries: readonly SectionEntry[], direction: SectionDirection): number | undefined {
  if (direction === 'farsight') {
    const index = entries.findIndex(occupied);
    return index < 0 ? undefined : index;
  }
  for (let index = entries.length - 1; index >= 0; index--) if (occupied(entries[index])) return index;
  return undefined;
}

/** The line above the sections: the train's category and its average speed. */
export function topText(entry: SectionEntry | undefined): string {
  if (!entry?.trainCategory) return '';
  const speed = entry.averageSpeed ? `${entry.averageSpeed} KM/H` : '';
  return [entry.trainCategory, speed].filter(Boolean).join(' ');
}

/** The line below: the distance in metres, German style, and the cab-signalling mark. */
export function bottomText(entry: SectionEntry | undefined): string {
  if (!entry?.distance) return '';
  return `${GERMAN_METRES.format(entry.distance)} M${entry.lzbOrEtcsLead ? ' |LZB|' : ''}`;
}

export interface TextOffsetInput {
  /** The row's width. */
  readonly rowWidth: number;
  /** The wider of the two text lines. */
  readonly textWidth: number;
  readonly count: number;
  /** The labelled section's index in the row, or none. */
  readonly labelled: number | undefined;
  readonly direction: SectionDirection;
}

/**
 * How far the text lines stand in from their start (the left edge ahead, the right edge behind):
 * over the labelled section, but never past the row's end.
 */
export function textOffset({ rowWidth, textWidth, count, labelled, direction }: TextOffsetInput): number {
  if (rowWidth < NARROW_ROW_PX) return 0;
  const pitch = count > 0 ? (rowWidth + SECTION_GAP_PX) / count : 0;
  const position = labelled === undefined ? 0 : direction === 'farsight' ? labelled : count - 1 - labelled;
  const offset = position * pitch;
  if (rowWidth > offset + textWidth) return offset;
  // Texts wider than the row start at its start rather than before it.
  return Math.max(0, rowWidth - textWidth);
}
