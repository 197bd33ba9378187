// Layout tests of infinite scrolling: scrolls an ion-content to its end until more rows show.
import { expect } from 'vitest';

export async function scrollPast(content: HTMLIonContentElement, rows: () => number, count: number): Promise<void> {
  await expect
    .poll(async () => {
      // Up a little first: the infinite scroll reacts to scrolling, not to a position.
      await content.scrollByPoint(0, -200, 0);
      await content.scrollToBottom(0);
      await new Promise((resolve) => setTimeout(resolve, 50));
      return rows();
    })
    .toBeGreaterThan(count);
}
