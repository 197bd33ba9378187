import type { TranslocoService } from '@jsverse/transloco';

/** What `resolveLanguage` needs of the language service. */
export type LanguageOffer = Pick<TranslocoService, 'getAvailableLangs' | 'getDefaultLang'>;

/**
 * The available language for a language tag from the device or a user record: the exact tag,
 * else its primary subtag; Swiss German ("gsw") reads as German; anything else gives the default.
 */
export function resolveLanguage(tag: unknown, texts: LanguageOffer): string {
  const normalised = typeof tag === 'string' ? tag.trim().replaceAll('_', '-').toLowerCase() : '';
  const primary = normalised.split('-')[0];
  const available = texts.getAvailableLangs().map((lang) => (typeof lang === 'string' ? lang : lang.id));

  const exact = available.find((lang) => lang === normalised);
  if (exact !== undefined) {
    return exact;
  }
  const byPrimary = available.find((lang) => lang === primary);
  if (byPrimary !== undefined) {
    return byPrimary;
  }
  if (primary === 'gsw' && available.includes('de')) {
    return 'de';
  }
  return texts.getDefaultLang();
}
