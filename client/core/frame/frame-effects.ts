import { Location } from '@angular/common';
import { DOCUMENT, DestroyRef, Signal, effect, inject, untracked } from '@angular/core';
import { Router } from '@angular/router';
import { TranslocoService } from '@jsverse/transloco';

import { LoggerService } from '../logging/logger.service';
import { markStartup } from '../startup/startup-marks';
import { FrameBars, frameBodyClasses } from './frame-body-classes';
import { NavigationState, navigationTarget } from './navigation-rule';

/**
 * Moves to the page the state allows whenever the state changes, replacing the history entry
 * so that the way back never leads to a page the user may no longer see. Must run in an
 * injection context.
 */
export function installNavigationRule(state: Signal<NavigationState>, context: string): void {
  const router = inject(Router);
  const location = inject(Location);
  const logger = inject(LoggerService);
  effect(() => {
    const current = state();
    markStartup(`state:${current}`);
    untracked(() => {
      const target = navigationTarget(current, location.path());
      if (!target) return;
      // A page whose code cannot be loaded fails this navigation only; the next state change tries again.
      router.navigate(target, { replaceUrl: true }).catch((error: unknown) => logger.error(context, 'navigate', error));
    });
  });
}

/** Keeps `lang` and `app-lang` of the document element on the active language. */
export function installLanguageAttributes(): void {
  const root = inject(DOCUMENT).documentElement;
  const subscription = inject(TranslocoService).langChanges$.subscribe((lang) => {
    root.setAttribute('lang', lang);
    root.setAttribute('app-lang', lang);
  });
  inject(DestroyRef).onDestroy(() => subscription.unsubscribe());
}

/** Mirrors the bars below the pages as body classes; other body classes are left alone. */
export function installBodyClasses(bars: Signal<FrameBars>): void {
  const body = inject(DOCUMENT).body;
  effect(() => {
    for (const [name, present] of Object.entries(frameBodyClasses(bars()))) body.classList.toggle(name, present);
  });
  inject(DestroyRef).onDestroy(() => {
    for (const name of Object.keys(frameBodyClasses({ hasMessages: false, velbOrderRunning: false, advisoryRunning: false }))) {
      body.classList.remove(name);
    }
  });
}
