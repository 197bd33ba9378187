import { describe, expect, it } from 'vitest';

import { deviceLanguageTag } from './device-language';
import { resolveLanguage } from './resolve-language';

const service = { getAvailableLangs: () => ['en', 'de'], getDefaultLang: () => 'en' };

describe('resolveLanguage', () => {
  it.each([
    { tag: 'de', lang: 'de' },
    { tag: 'de-CH', lang: 'de' },
    { tag: 'de_AT', lang: 'de' },
    { tag: 'DE', lang: 'de' },
    { tag: '  de-ch ', lang: 'de' },
    { tag: 'gsw', lang: 'de' },
    { tag: 'gsw-CH', lang: 'de' },
    { tag: 'en', lang: 'en' },
    { tag: 'en-GB', lang: 'en' },
    { tag: 'fr', lang: 'en' },
    { tag: 'fr-FR', lang: 'en' },
    { tag: 'deu', lang: 'en' },
    { tag: '', lang: 'en' },
    { tag: undefined, lang: 'en' },
    { tag: null, lang: 'en' },
    { tag: 49, lang: 'en' },
  ])('$tag resolves to $lang', ({ tag, lang }) => {
    expect(resolveLanguage(tag, service)).toBe(lang);
  });

  it('answers with the default for Swiss German when German is not offered', () => {
    const englishOnly = { getAvailableLangs: () => ['en'], getDefaultLang: () => 'en' };
    expect(resolveLanguage('gsw', englishOnly)).toBe('en');
  });

  it('accepts languages offered as records', () => {
    const records = { getAvailableLangs: () => [{ id: 'en', label: 'English' }, { id: 'de', label: 'Deutsch' }], getDefaultLang: () => 'en' };
    expect(resolveLanguage('de-CH', records)).toBe('de');
  });
});

describe('deviceLanguageTag', () => {
  it.each([
    { language: ' de-CH ', languages: ['fr'], tag: 'de-CH' },
    { language: '', languages: [' gsw '], tag: 'gsw' },
    { language: '', languages: [], tag: '' },
  ])('$language / $languages gives "$tag"', ({ language, languages, tag }) => {
    expect(deviceLanguageTag({ language, languages })).toBe(tag);
  });
});
