import { BreakpointObserver } from '@angular/cdk/layout';
import { DOCUMENT, Injectable, Signal, computed, effect, inject, signal } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { map } from 'rxjs';

export type MenuMode = 'expanded' | 'collapsed' | 'overlay';

export const NARROW_SCREEN_QUERY = '(max-width: 767.98px)';

const MODE_CLASSES = ['menu-expanded', 'menu-collapsed', 'menu-overlay'];

/**
 * The side menu's mode. The chosen mode lives in memory only, so every start begins collapsed;
 * narrow screens always get the overlay. The mode is mirrored as a body class for global styles.
 */
@Injectable({ providedIn: 'root' })
export class SideMenuService {
  private readonly chosenMode = signal<MenuMode>('collapsed');
  private readonly narrowScreen = toSignal(
    inject(BreakpointObserver)
      .observe(NARROW_SCREEN_QUERY)
      .pipe(map((state) => state.matches)),
    { initialValue: false },
  );

  readonly mode: Signal<MenuMode> = computed(() => (this.narrowScreen() ? 'overlay' : this.chosenMode()));

  constructor() {
    const body = inject(DOCUMENT).body;
    effect(() => {
      const mode = this.mode();
      body.classList.remove(...MODE_CLASSES);
      body.classList.add(`menu-${mode}`);
    });
  }

  setMode(mode: MenuMode): void {
    this.chosenMode.set(mode);
  }
}
