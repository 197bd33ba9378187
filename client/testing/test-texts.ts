import { registerLocaleData } from '@angular/common';
import localeDe from '@angular/common/locales/de';
import { EnvironmentProviders, Provider, importProvidersFrom } from '@angular/core';
import { Translation, TranslocoTestingModule } from '@jsverse/transloco';

import de from '../assets/i18n/de.json';
import en from '../assets/i18n/en.json';
import { AppLanguage } from '../core/i18n/languages';
import { TEXT_SETTINGS } from '../core/i18n/texts.providers';

/** The real catalogues, for tests. */
export const TEST_CATALOGUES: Record<AppLanguage, Translation> = { en, de };

/**
 * The language service as the client configures it, with both catalogues already loaded (no
 * HTTP) and `activeLang` active.
 */
export function provideTestTexts(activeLang: AppLanguage = 'en'): (Provider | EnvironmentProviders)[] {
  registerLocaleData(localeDe, 'de');
  return [
    importProvidersFrom(
      TranslocoTestingModule.forRoot({
        langs: TEST_CATALOGUES,
        translocoConfig: { ...TEXT_SETTINGS, defaultLang: activeLang },
        preloadLangs: true,
      }),
    ),
  ];
}
