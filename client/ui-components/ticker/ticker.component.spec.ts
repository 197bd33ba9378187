import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';

import { TickerComponent } from './ticker.component';

async function render(messages: string[]) {
  const fixture = TestBed.createComponent(TickerComponent);
  fixture.componentRef.setInput('messages', messages);
  await fixture.whenStable();
  const line = (fixture.nativeElement as HTMLElement).querySelector('.ticker-line')!;
  return [...line.children].map((child) => (child.classList.contains('ticker-separator') ? '|' : child.textContent));
}

describe('TickerComponent', () => {
  it.each([
    { messages: [], shown: [] },
    { messages: ['Zug 12 fällt aus'], shown: ['Zug 12 fällt aus'] },
    { messages: ['a', 'b', 'c'], shown: ['a', '|', 'b', '|', 'c'] },
  ])('$messages.length messages: separators only between them', async ({ messages, shown }) => {
    expect(await render(messages)).toEqual(shown);
  });

  it('shows a server text as text, not as markup', async () => {
    const shown = await render(['<b onmouseover="x()">bold</b>']);

    expect(shown).toEqual(['<b onmouseover="x()">bold</b>']);
  });
});
