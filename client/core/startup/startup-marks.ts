import { NavigationCancel, NavigationEnd, NavigationError, NavigationStart, Router } from '@angular/router';

import { nextFrameDrawn } from './after-first-page-preloading';

/**
 * Marks a step of the start on the page's own timeline, as `start:<step>`; the start-up timeline
 * benchmark reads them. A mark costs microseconds and is only set once per step.
 */
export function markStartup(step: string): void {
  const name = `start:${step}`;
  if (performance.getEntriesByName(name, 'mark').length === 0) performance.mark(name);
}

/** The navigations of the start: their ends by address, and the first frame drawn after each. */
export function markStartNavigations(router: Router, count = 4): void {
  let left = count;
  const subscription = router.events.subscribe((event) => {
    if (event instanceof NavigationStart) markStartup(`navigate:${event.url}`);
    if (!(event instanceof NavigationEnd || event instanceof NavigationCancel || event instanceof NavigationError)) return;
    const what = event instanceof NavigationEnd ? `navigated:${event.urlAfterRedirects}` : `navigation-failed:${event.url}`;
    markStartup(what);
    void nextFrameDrawn().then(() => markStartup(`drawn:${what}`));
    if (--left === 0) subscription.unsubscribe();
  });
}
