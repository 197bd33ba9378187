import { TestBed } from '@angular/core/testing';
import { provideIonicAngular } from '../../core/ionic/ionic';
import { afterEach, describe, expect, it } from 'vitest';

import { provideTestTexts } from '../../testing/test-texts';
import type { SynchronizationProgress } from '../progress/progress-record';
import { DOWNLOAD_PROGRESS } from '../testing/download-progress';
import { SyncPanelComponent } from './sync-panel.component';

afterEach(() => document.querySelectorAll('tamorlink-sync-panel').forEach((element) => element.remove()));


async function barOf(fields: Partial<SynchronizationProgress>): Promise<HTMLIonProgressBarElement> {
  TestBed.configureTestingModule({ providers: [provideTestTexts('en'), provideIonicAngular({ mode: 'md' })] });
  const fixture = TestBed.createComponent(SyncPanelComponent);
  fixture.componentRef.setInput('synchronizationProgress', { ...DOWNLOAD_PROGRESS, ...fields });
  document.body.appendChild(fixture.nativeElement as HTMLElement);
  await fixture.whenStable();
  const bar = (fixture.nativeElement as HTMLElement).querySelector<HTMLIonProgressBarElement>('#sync-progress-bar')!;
  await customElements.whenDefined('ion-progress-bar');
  await expect.poll(() => bar.shadowRoot?.querySelector('[part="track"], .indeterminate-bar-primary')).toBeTruthy();
  return bar;
}

describe('SyncPanelComponent layout', () => {
  // Anything that moves here redraws the window every frame while the ticker runs below.
  it('runs nothing in a bar with a byte total', async () => {
    const bar = await barOf({});
    expect(bar.shadowRoot!.getAnimations().map((animation) => (animation as CSSAnimation).animationName)).toEqual([]);
  });

  it('keeps the moving bar for a run without a byte total', async () => {
    const bar = await barOf({ totalByteCount: 0, currentFilePercentage: 0 });
    expect(bar.shadowRoot!.getAnimations().length).toBeGreaterThan(0);
  });
});
