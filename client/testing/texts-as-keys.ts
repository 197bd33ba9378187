// The language service with empty catalogues unless given, loaded before the test starts: every
// text then shows its key, so tests read keys instead of wording that may change.
import { EnvironmentProviders, importProvidersFrom } from '@angular/core';
import { Translation, TranslocoTestingModule } from '@jsverse/transloco';

export type TestCatalogues = Partial<Record<'en' | 'de', Translation>>;

export function provideTextsAsKeys(catalogues: TestCatalogues = {}): EnvironmentProviders {
  return importProvidersFrom(
    TranslocoTestingModule.forRoot({
      langs: { en: catalogues.en ?? {}, de: catalogues.de ?? {} },
      translocoConfig: {
        availableLangs: ['en', 'de'],
        defaultLang: 'en',
        fallbackLang: 'en',
        reRenderOnLangChange: true,
        missingHandler: { logMissingKey: false },
      },
      preloadLangs: true,
    }),
  );
}
