import { EnvironmentProviders, inject, provideAppInitializer } from '@angular/core';
import { Router } from '@angular/router';
import { TranslocoService } from '@jsverse/transloco';
import { forkJoin } from 'rxjs';

import { firstPageDrawn } from './after-first-page-preloading';

/**
 * Starts loading the active language's catalogue at once, so that it is there for the first view,
 * and the others once the first page is drawn (a change of language then finds its texts). The
 * start waits for none of them.
 */
export function provideTextPreload(): EnvironmentProviders {
  return provideAppInitializer(() => {
    const texts = inject(TranslocoService);
    const active = texts.getActiveLang();
    const others = texts
      .getAvailableLangs()
      .map((lang) => (typeof lang === 'string' ? lang : lang.id))
      .filter((lang) => lang !== active);
    const failed = { error: (error: unknown) => console.error('Could not load the text catalogues', error) };
    texts.load(active).subscribe(failed);
    void firstPageDrawn(inject(Router)).then(() => forkJoin(others.map((lang) => texts.load(lang))).subscribe(failed));
  });
}
