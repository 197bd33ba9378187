import { Signal, computed, inject } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { TranslocoService } from '@jsverse/transloco';
import { filter, scan } from 'rxjs';

/**
 * A signal that changes whenever the shown texts may change: the active language switches or a
 * catalogue finishes loading. Reading it lets a pipe or computed value follow both.
 * Call it in an injection context.
 */
export function injectTextsVersion(): Signal<string> {
  const texts = inject(TranslocoService);
  const loads = toSignal(
    texts.events$.pipe(
      filter((event) => event.type === 'translationLoadSuccess'),
      scan((count) => count + 1, 0),
    ),
    { initialValue: 0 },
  );
  return computed(() => `${texts.activeLang()}:${loads()}`);
}
