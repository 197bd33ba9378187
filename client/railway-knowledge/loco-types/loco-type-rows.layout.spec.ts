import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { provideIonicAngular } from '../../core/ionic/ionic';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { registerAppIcons } from '../../core/icons/app-icons';
import { provideTextsAsKeys } from '../../testing/texts-as-keys';
import { RailwayKnowledgePage } from '../frame/railway-knowledge.page';
import { type RailwayWorld, answerRailwayUser, okReply, provideRailwayWorld, provideRecordedToasts, settle } from '../testing/railway-test-bed';
import { RailwayUserStore } from '../user/railway-user.store';
import { LocoTypeKnowledgePage } from './loco-type-knowledge.page';

registerAppIcons();

// One loco type per state, active and inactive; ids 1–4 active, 11–14 inactive.
const STATES = ['valid', 'endangered', 'expired', undefined] as const;
const locoTypes = STATES.flatMap((state, i) => [
  { id: 1 + i, locoTypeShort: `BR ${state ?? 'none'}`, locoTypeLong: 'Elektrolokomotive', active: true },
  { id: 11 + i, locoTypeShort: `BR ${state ?? 'none'} inactive`, locoTypeLong: 'Diesellokomotive', active: false },
]);
const knowledge = STATES.flatMap((state, i) =>
  state ? [1 + i, 11 + i].map((id) => ({ locomotionTypeId: id, state, lastDrivenAt: '01.02.2026', knowledgeUntil: '01.02.2027' })) : [],
);

type Rgb = readonly [number, number, number];
const channels = (css: string): { rgb: Rgb; alpha: number } => {
  const [r, g, b, a = 1] = css.match(/[\d.]+/g)!.map(Number);
  return { rgb: [r, g, b], alpha: a };
};
const luminance = ([r, g, b]: Rgb) => {
  const linear = (c: number) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
};
const contrast = (a: Rgb, b: Rgb) => {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
};
/** The first opaque background from the element up, as the text is drawn on it. */
const backgroundOf = (element: Element | null): Rgb => {
  for (let at = element; at; at = at.parentElement) {
    const { rgb, alpha } = channels(getComputedStyle(at).backgroundColor);
    if (alpha === 1) return rgb;
  }
  throw new Error('no opaque background');
};

let world: RailwayWorld;
beforeEach(() => {
  vi.stubGlobal('IntersectionObserver', class { observe() {} unobserve() {} disconnect() {} takeRecords() { return []; } });
  world = provideRailwayWorld();
  provideRecordedToasts();
  TestBed.configureTestingModule({
    providers: [
      provideTextsAsKeys(),
      provideRouter([]),
      provideIonicAngular({ mode: 'md' }),
    ],
  });
  // The frame's own styles with the loco-type page inside, without its header and tabs.
  TestBed.overrideComponent(RailwayKnowledgePage, {
    set: { imports: [LocoTypeKnowledgePage], template: '<div class="railway-knowledge-content"><client-pages-railway-knowledge-loco-type-knowledge /></div>' },
  });
  world.backend.answer('locotypeknowledge/getLocoTypes', okReply(locoTypes));
  world.backend.answer('locotypeknowledge/getUserLocoTypeKnowledge', okReply(knowledge));
  answerRailwayUser(world.backend, 31, { locoTypeKnowledge: 'write' });
});
afterEach(() => {
  world.host.uninstall();
  vi.unstubAllGlobals();
  document.documentElement.classList.remove('ion-palette-dark');
  document.querySelectorAll('client-pages-railway-knowledge-page').forEach((element) => element.remove());
});

async function rows(dark: boolean) {
  document.documentElement.classList.toggle('ion-palette-dark', dark);
  TestBed.inject(RailwayUserStore);
  const fixture = TestBed.createComponent(RailwayKnowledgePage);
  const host = fixture.nativeElement as HTMLElement;
  host.style.height = '700px';
  document.body.appendChild(host);
  const found = () => [...host.querySelectorAll<HTMLElement>('tr.knowledge-row')];
  await expect.poll(async () => (await settle(2), found().length)).toBe(locoTypes.length);
  return found().map((row) => {
    const cell = row.querySelector('td')!;
    const text = channels(getComputedStyle(cell).color).rgb;
    const background = backgroundOf(cell);
    return { id: Number(row.dataset['id']), text: cell.textContent!.trim(), background, ratio: contrast(text, background), italic: getComputedStyle(cell).fontStyle === 'italic' };
  });
}

// The Part's state backgrounds, the same in both palettes.
const STATE_BACKGROUND: Record<string, Rgb> = { valid: [0x24, 0xa3, 0x57], endangered: [0xb2, 0x8b, 0x0a], expired: [0xcf, 0x3c, 0x4f] };

describe('the rows of the loco-type knowledge page', () => {
  it.each([{ palette: 'light', dark: false }, { palette: 'dark', dark: true }])(
    'keep the state backgrounds and read at 4.5:1 or more in the $palette palette, inactive ones in italics',
    async ({ dark }) => {
      const shown = await rows(dark);

      for (const [i, state] of STATES.entries()) {
        for (const id of [1 + i, 11 + i]) {
          const row = shown.find((candidate) => candidate.id === id)!;
          if (state) expect(row.background, row.text).toEqual(STATE_BACKGROUND[state]);
          expect(row.ratio, `${row.text}: ${row.ratio.toFixed(2)}:1`).toBeGreaterThanOrEqual(4.5);
          expect(row.italic, row.text).toBe(id > 10);
        }
      }
    },
  );
});
