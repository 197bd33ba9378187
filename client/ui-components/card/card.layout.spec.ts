import { ChangeDetectionStrategy, Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideIonicAngular } from '../../core/ionic/ionic';
import { afterEach, describe, expect, it } from 'vitest';

import { CardComponent } from './card.component';

@Component({
  imports: [CardComponent],
  template: `
    <div class="column">
      <tamorlink-ui-components-card translatedTitle="News">
        <div class="tall">content</div>
      </tamorlink-ui-components-card>
    </div>
  `,
  styles: '.column { height: 300px; width: 300px; display: flex; flex-direction: column; } .tall { height: 1000px; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class CardPageComponent {}

afterEach(() => document.querySelectorAll('ng-component').forEach((element) => element.remove()));

describe('CardComponent layout', () => {
  it('fills the height it is given, less its margin, and scrolls its body', async () => {
    TestBed.configureTestingModule({ providers: [provideIonicAngular({ mode: 'md', animated: false })] });
    const fixture = TestBed.createComponent(CardPageComponent);
    document.body.appendChild(fixture.nativeElement);
    await fixture.whenStable();
    const page = fixture.nativeElement as HTMLElement;
    const column = page.querySelector('.column')!.getBoundingClientRect();
    const card = page.querySelector('ion-card')!.getBoundingClientRect();
    const body = page.querySelector<HTMLElement>('.card-body')!;

    expect(page.querySelector('tamorlink-ui-components-card')!.getBoundingClientRect().height).toBe(0);
    expect([card.top - column.top, card.height]).toEqual([4, 292]);
    expect(page.querySelector('h3')?.textContent).toBe('News');
    expect(body.scrollHeight).toBeGreaterThan(body.clientHeight);
    expect(getComputedStyle(body).overflowX).toBe('hidden');
  });

  it('keeps a shadow, none of it blurred by less than 4px', async () => {
    TestBed.configureTestingModule({ providers: [provideIonicAngular({ mode: 'md', animated: false })] });
    const fixture = TestBed.createComponent(CardPageComponent);
    document.body.appendChild(fixture.nativeElement);
    await fixture.whenStable();
    const shadow = getComputedStyle((fixture.nativeElement as HTMLElement).querySelector('ion-card')!).boxShadow;
    // Each layer reads "<colour> <x>px <y>px <blur>px <spread>px".
    const blurs = [...shadow.matchAll(/(-?[\d.]+)px (-?[\d.]+)px ([\d.]+)px/g)].map((layer) => Number(layer[3]));

    expect(blurs.length).toBeGreaterThan(0);
    expect(Math.min(...blurs)).toBeGreaterThanOrEqual(4);
  });
});
