// Layout tests of infinite scrolling: scrolls an ion-content to its end until more rows show.

/** One scroll step at a time, each given time to render, so that no step is taken twice. */
export async function scrollPast(content: HTMLIonContentElement, rows: () => number, count: number): Promise<void> {
  for (let attempt = 0; attempt < 25; attempt++) {
    // Up a little first: the infinite scroll reacts to scrolling, not to a position.
    await content.scrollByPoint(0, -200, 0);
    await content.scrollToBottom(0);
    await new Promise((resolve) => setTimeout(resolve, 200));
    if (rows() > count) return;
  }
  throw new Error(`still ${rows()} rows after scrolling to the end`);
}
