import { DestroyRef, Injectable, effect, inject, signal } from '@angular/core';

const DARK_QUERY = '(prefers-color-scheme: dark)';
const DARK_CLASS = 'ion-palette-dark';

/** The dark palette: follows the system theme; the user's toggle lasts until the theme changes. */
@Injectable({ providedIn: 'root' })
export class DarkModeService {
  private readonly query = globalThis.matchMedia?.(DARK_QUERY);
  private readonly active = signal(this.query?.matches ?? false);

  readonly darkModeActive = this.active.asReadonly();

  constructor() {
    const follow = (event: MediaQueryListEvent) => this.active.set(event.matches);
    this.query?.addEventListener('change', follow);
    inject(DestroyRef).onDestroy(() => this.query?.removeEventListener('change', follow));
    effect(() => document.documentElement.classList.toggle(DARK_CLASS, this.active()));
  }

  toggleDarkMode(): void {
    this.active.update((dark) => !dark);
  }
}
