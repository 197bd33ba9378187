import { Injectable } from '@angular/core';
import { NavigationCancel, NavigationEnd, NavigationError, PreloadingStrategy, Route, Router } from '@angular/router';
import { Observable, filter, firstValueFrom, from, mergeMap } from 'rxjs';

/** Longest wait for the first navigation's end: a first load that never ends must not keep the later services away. */
export const FIRST_NAVIGATION_LIMIT_MS = 10_000;

/** Longest wait for the first frame: a hidden window draws none. */
export const FIRST_FRAME_LIMIT_MS = 1000;

/**
 * Resolves once the page has drawn a frame after now (two animation frames and the task after
 * them), or after `FIRST_FRAME_LIMIT_MS` at the latest.
 */
export function nextFrameDrawn(): Promise<void> {
  return new Promise<void>((resolve) => {
    const limit = setTimeout(resolve, FIRST_FRAME_LIMIT_MS);
    requestAnimationFrame(() =>
      requestAnimationFrame(() =>
        setTimeout(() => {
          clearTimeout(limit);
          resolve();
        }),
      ),
    );
  });
}

/**
 * Resolves once the router's next navigation has ended, however, and a frame has been drawn after
 * it: asked before the first navigation, once the first page is on the screen. A navigation that
 * has not ended after `FIRST_NAVIGATION_LIMIT_MS` counts as ended.
 */
export async function firstPageDrawn(router: Router): Promise<void> {
  let limit: ReturnType<typeof setTimeout> | undefined;
  await Promise.race([
    firstValueFrom(
      router.events.pipe(
        filter((event) => event instanceof NavigationEnd || event instanceof NavigationCancel || event instanceof NavigationError),
      ),
    ),
    new Promise<void>((resolve) => (limit = setTimeout(resolve, FIRST_NAVIGATION_LIMIT_MS))),
  ]);
  clearTimeout(limit);
  await nextFrameDrawn();
}

/**
 * Preloads every lazy route, as `PreloadAllModules` does, but only once the first page has been
 * drawn: the router starts preloading when the first navigation ends, and loading and running
 * all the other chunks then held up the first page's frame.
 */
@Injectable({ providedIn: 'root' })
export class AfterFirstPagePreloading implements PreloadingStrategy {
  private firstPageDrawn?: Promise<void>;

  preload(_route: Route, load: () => Observable<unknown>): Observable<unknown> {
    this.firstPageDrawn ??= nextFrameDrawn();
    return from(this.firstPageDrawn).pipe(mergeMap(() => load()));
  }
}
