import { registerLocaleData } from '@angular/common';
import localeDe from '@angular/common/locales/de';
import {
  EnvironmentProviders,
  Provider,
  inject,
  provideAppInitializer,
  provideEnvironmentInitializer,
} from '@angular/core';
import {
  TranslocoConfig,
  TranslocoService,
  provideTransloco,
  provideTranslocoFallbackStrategy,
} from '@jsverse/transloco';

import { deviceLanguageTag } from './device-language';
import { EnglishFallbackStrategy } from './english-fallback.strategy';
import { AVAILABLE_LANGUAGES, DEFAULT_LANGUAGE } from './languages';
import { resolveLanguage } from './resolve-language';
import { TextCatalogueLoader } from './text-catalogue.loader';

export const TEXT_SETTINGS: Partial<TranslocoConfig> = {
  availableLangs: [...AVAILABLE_LANGUAGES],
  defaultLang: DEFAULT_LANGUAGE,
  // A catalogue that cannot load is replaced by English, which then becomes active.
  fallbackLang: DEFAULT_LANGUAGE,
  reRenderOnLangChange: true,
  prodMode: true,
  failedRetries: 2,
  // A missing or empty text shows its key; English is not borrowed for single texts.
  missingHandler: { logMissingKey: false, useFallbackTranslation: false, allowEmpty: false },
};

/** The text catalogues, the language service and the device's language as the first choice. */
export function provideTexts(): (Provider | EnvironmentProviders)[] {
  return [
    ...provideTransloco({ config: TEXT_SETTINGS, loader: TextCatalogueLoader }),
    provideTranslocoFallbackStrategy(EnglishFallbackStrategy),
    // Sizes and numbers in German text ("1,5 KB") are formatted with the locale id "de".
    provideEnvironmentInitializer(() => registerLocaleData(localeDe, 'de')),
    provideAppInitializer(() => {
      const texts = inject(TranslocoService);
      texts.setActiveLang(resolveLanguage(deviceLanguageTag(), texts));
    }),
  ];
}
