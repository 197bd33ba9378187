import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';

import { TickerComponent } from './ticker.component';

afterEach(() => document.querySelectorAll('tamorlink-ui-components-ticker').forEach((element) => element.remove()));

async function render(messages: string[]) {
  const fixture = TestBed.createComponent(TickerComponent);
  fixture.componentRef.setInput('messages', messages);
  const host = fixture.nativeElement as HTMLElement;
  host.style.width = '600px';
  document.body.appendChild(host);
  await fixture.whenStable();
  const bar = host.querySelector<HTMLElement>('.ticker-bar')!;
  const line = host.querySelector<HTMLElement>('.ticker-line')!;
  const run = line.getAnimations()[0];
  run.pause();
  return { bar, line, run, rect: (selector: string) => host.querySelector(selector)!.getBoundingClientRect() };
}

describe('TickerComponent layout', () => {
  it('runs the line from beyond the right edge until it has left on the left, in 15 s', async () => {
    const { bar, line, run, rect } = await render(['Zug 12 fällt aus', 'Baustelle']);
    const edges = bar.getBoundingClientRect();

    expect(edges.height).toBe(48);
    expect(run.effect?.getComputedTiming()).toMatchObject({ duration: 15000, iterations: Infinity });

    run.currentTime = 0;
    expect(rect('.ticker-message').left).toBeGreaterThanOrEqual(edges.right);

    run.currentTime = 14999;
    expect(line.getBoundingClientRect().right).toBeLessThanOrEqual(edges.left + 1);
  });

  it('keeps 16 px on both sides of a separator', async () => {
    const { run, rect } = await render(['a', 'b']);
    run.currentTime = 7500;
    const [first, separator, second] = ['.ticker-message:first-child', '.ticker-separator', '.ticker-message:last-child'].map(rect);

    expect(Math.round(separator.left - first.right)).toBe(16);
    expect(Math.round(second.left - separator.right)).toBe(16);
  });
});
