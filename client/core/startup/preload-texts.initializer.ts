import { EnvironmentProviders, inject, provideAppInitializer } from '@angular/core';
import { TranslocoService } from '@jsverse/transloco';
import { forkJoin } from 'rxjs';

/** Starts loading every catalogue at once; the start does not wait for them. */
export function provideTextPreload(): EnvironmentProviders {
  return provideAppInitializer(() => {
    const texts = inject(TranslocoService);
    const languages = texts.getAvailableLangs().map((lang) => (typeof lang === 'string' ? lang : lang.id));
    forkJoin(languages.map((lang) => texts.load(lang))).subscribe({
      error: (error: unknown) => console.error('Could not load the text catalogues', error),
    });
  });
}
