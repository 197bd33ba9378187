import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideIonicAngular } from '../../../core/ionic/ionic';
import { afterEach, describe, expect, it } from 'vitest';

import { DateService } from '../../../core/clock/date.service';
import type { DasC, FarsightRearview } from '../drive-advisory-records';
import { DriveAdvisoryStore } from '../drive-advisory.store';
import { DriveAdvisoryBottomBarComponent } from './drive-advisory-bottom-bar.component';

afterEach(() => document.querySelectorAll('tamorlink-ui-components-drive-advisory-bottom-bar').forEach((element) => element.remove()));

const NOW = new Date('2026-12-16T10:00:00Z');
const VALID = '2026-12-16T10:05:00Z';
const ADVICE: DasC = { constantSpeedAdvice: { reasonCode: 'trainCrossing', optimalSpeed: 80, location: 'Hafenkante(km 12,4)', endValidity: VALID } };
const SECTIONS: FarsightRearview = {
  endValidity: VALID,
  farsight: [{}, {}, { trainCategory: 'RE', averageSpeed: 120, distance: 1234, lzbOrEtcsLead: true }, {}, null],
  // Nearest the train first: reversed on screen, so the occupied one stands second from the right.
  rearview: [{}, { trainCategory: 'ICE', distance: 800 }, {}, {}, {}],
};

async function render(width: number, dasC: DasC | null = ADVICE, sections: FarsightRearview | null = SECTIONS) {
  TestBed.configureTestingModule({
    providers: [
      provideIonicAngular({ mode: 'md' }),
      { provide: DateService, useValue: { currentDate: signal(NOW) } },
      { provide: DriveAdvisoryStore, useValue: { dasC: signal(dasC ?? undefined), farsightRearview: signal(sections ?? undefined) } },
    ],
  });
  const fixture = TestBed.createComponent(DriveAdvisoryBottomBarComponent);
  const host = fixture.nativeElement as HTMLElement;
  host.style.width = `${width}px`;
  document.body.appendChild(host);
  await fixture.whenStable();
  const rect = (element: Element | null | undefined) => element!.getBoundingClientRect();
  const side = (direction: string) => host.querySelector(`.direction-${direction}`)!;
  const sideParts = (direction: string) => ({
    row: rect(side(direction).querySelector('.row')),
    top: rect(side(direction).querySelector('.top .text')),
    bottom: rect(side(direction).querySelector('.bottom .text')),
    blocks: [...side(direction).querySelectorAll('.row > *')].map((block) => rect(block)),
    texts: [...side(direction).querySelectorAll('.text')].map((text) => text.textContent?.trim()),
  });
  return { fixture, host, rect, sideParts, bar: rect(host.querySelector('.advisory-bar')) };
}

describe('DriveAdvisoryBottomBarComponent layout', () => {
  it('at 1400 px: 48 px high, the rear view left, the advice in the middle, the sections ahead right, texts over the labelled sections', async () => {
    const { host, rect, sideParts, bar } = await render(1400);
    const advice = rect(host.querySelector('tamorlink-ui-components-drive-advisory-das-advice-view'));
    const rear = sideParts('rearview');
    const ahead = sideParts('farsight');

    expect(bar.height).toBe(48);
    expect(rear.row.left - bar.left).toBe(16);
    expect(bar.right - ahead.row.right).toBe(16);
    expect(advice.left - rear.row.right).toBeCloseTo(8, 0);
    expect(ahead.row.left - advice.right).toBeCloseTo(8, 0);
    expect(advice.width).toBeGreaterThanOrEqual(196);
    expect(advice.width).toBeLessThanOrEqual(320);
    expect(rect(host.querySelector('.speed-box')).height).toBe(36);
    expect(host.querySelector('.place')?.textContent?.trim()).toBe('Hafenkante (km 12,4)');

    // Five equal sections 4 px apart, each 6 px high.
    expect(ahead.blocks).toHaveLength(5);
    expect(new Set(ahead.blocks.map((block) => Math.round(block.width))).size).toBe(1);
    expect(ahead.blocks[1].left - ahead.blocks[0].right).toBeCloseTo(4, 0);
    expect(ahead.blocks[0].height).toBe(6);

    expect(ahead.texts).toEqual(['RE 120 KM/H', '1.234 M |LZB|']);
    // The texts move once the widths are measured (the reason icon arrives later and moves the rows).
    // Rounded to whole pixels; "+ 0" makes the -0 of a gap just under half a pixel a plain 0.
    const gap = (direction: string, edge: (parts: ReturnType<typeof sideParts>) => number) => () => Math.round(edge(sideParts(direction))) + 0;
    await expect.poll(gap('farsight', (parts) => parts.top.left - parts.blocks[2].left)).toBe(0);
    await expect.poll(gap('farsight', (parts) => parts.bottom.left - parts.blocks[2].left)).toBe(0);
    expect(rear.texts).toEqual(['ICE', '800 M']);
    // Behind, the texts end at the labelled section's right edge.
    await expect.poll(gap('rearview', (parts) => parts.top.right - parts.blocks[3].right)).toBe(0);
  });

  it('at 400 px: 8 px padding, the advice kept whole, narrow rows with their texts at their start, nothing outside the bar', async () => {
    const { host, rect, sideParts, bar } = await render(400);
    const advice = rect(host.querySelector('tamorlink-ui-components-drive-advisory-das-advice-view'));
    const rear = sideParts('rearview');
    const ahead = sideParts('farsight');

    expect(bar.height).toBe(48);
    expect(rear.row.left - bar.left).toBe(8);
    expect(bar.right - ahead.row.right).toBe(8);
    expect(advice.width).toBeGreaterThanOrEqual(196);
    expect(ahead.row.width).toBeLessThan(150);
    expect(ahead.top.left).toBeCloseTo(ahead.row.left, 0);
    expect(rear.top.right).toBeCloseTo(rear.row.right, 0);
    for (const element of host.querySelectorAll('.advisory-bar *')) {
      const box = rect(element);
      if (box.width === 0) continue;
      expect(box.top).toBeGreaterThanOrEqual(bar.top);
      expect(box.bottom).toBeLessThanOrEqual(bar.bottom);
    }
  });

  it('without advice shows the train in a 196 px arrow, and five dashed sections on each side', async () => {
    const { host, rect, sideParts } = await render(1400, null, null);
    const train = host.querySelector('tamorlink-ui-components-drive-advisory-no-dasc-train');

    expect(rect(train).width).toBe(196);
    expect(rect(train?.querySelector('ion-icon')).width).toBe(179);
    expect(sideParts('farsight').blocks).toHaveLength(5);
    const block = host.querySelector('tamorlink-ui-components-drive-advisory-farsight-rearview-block-view')!;
    expect(getComputedStyle(block).borderTopStyle).toBe('dashed');
    expect(sideParts('rearview').texts).toEqual(['', '']);
  });
});
