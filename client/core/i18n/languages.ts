/** The interface languages, in the order the language service offers them. */
export const AVAILABLE_LANGUAGES = ['en', 'de'] as const;

export type AppLanguage = (typeof AVAILABLE_LANGUAGES)[number];

/** Active until something sets another, and the stand-in for a catalogue that cannot load. */
export const DEFAULT_LANGUAGE: AppLanguage = 'en';
