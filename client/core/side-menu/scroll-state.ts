export interface ScrollState {
  readonly atTop: boolean;
  readonly atBottom: boolean;
}

/** Where a scrolling box stands; one pixel short of the end still counts as the bottom. */
export function scrollStateOf(box: Pick<HTMLElement, 'scrollTop' | 'clientHeight' | 'scrollHeight'>): ScrollState {
  return {
    atTop: box.scrollTop <= 0,
    atBottom: box.scrollTop + box.clientHeight >= box.scrollHeight - 1,
  };
}
