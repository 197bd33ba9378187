import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideIonicAngular } from '../../../core/ionic/ionic';
import { describe, expect, it } from 'vitest';

import { DateService } from '../../../core/clock/date.service';
import type { DasC, FarsightRearview } from '../drive-advisory-records';
import { DriveAdvisoryStore } from '../drive-advisory.store';
import { DriveAdvisoryBottomBarComponent } from './drive-advisory-bottom-bar.component';

const T0 = Date.parse('2026-12-16T10:00:00Z');

async function render(dasC: DasC, sections: FarsightRearview) {
  const clock = signal(new Date(T0));
  TestBed.configureTestingModule({
    providers: [
      provideIonicAngular({ mode: 'md', animated: false }),
      { provide: DateService, useValue: { currentDate: clock } },
      { provide: DriveAdvisoryStore, useValue: { dasC: signal(dasC), farsightRearview: signal(sections) } },
    ],
  });
  const fixture = TestBed.createComponent(DriveAdvisoryBottomBarComponent);
  const bar = fixture.nativeElement as HTMLElement;
  await fixture.whenStable();
  const shown = () => ({
    speed: bar.querySelector('.speed-box')?.textContent?.trim() ?? null,
    empty: !!bar.querySelector('tamorlink-ui-components-drive-advisory-no-dasc-train'),
    blocks: [...bar.querySelectorAll('.direction-farsight tamorlink-ui-components-drive-advisory-farsight-rearview-block-view')].map((block) => block.className),
  });
  const tick = async (ms: number) => {
    clock.set(new Date(T0 + ms));
    await fixture.whenStable();
  };
  return { shown, tick };
}

describe('DriveAdvisoryBottomBarComponent', () => {
  it('blanks the advice and the sections on the first tick after each validity passed', async () => {
    const { shown, tick } = await render(
      { constantSpeedAdvice: { optimalSpeed: 999, endValidity: '2026-12-16T10:00:02Z' }, coastingAdvice: { optimalSpeed: 60 } },
      { endValidity: '2026-12-16T10:00:04Z', farsight: [{ trainCategory: 'RE' }, {}, null] },
    );
    expect(shown()).toEqual({ speed: 'VMax', empty: false, blocks: ['occupied', 'free', 'empty'] });

    await tick(2000);
    // The passed constant speed is not replaced by the coasting advice.
    expect(shown()).toEqual({ speed: null, empty: true, blocks: ['occupied', 'free', 'empty'] });

    await tick(4000);
    expect(shown().blocks).toEqual(['empty', 'empty', 'empty', 'empty', 'empty']);
  });
});
