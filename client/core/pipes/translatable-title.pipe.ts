import { Pipe, PipeTransform, inject } from '@angular/core';
import { TranslocoService } from '@jsverse/transloco';

/** A title with one text per language code, at least "en". */
export type TitleRecord = Readonly<Record<string, string | null | undefined>>;

/** The record's text for `lang`, or its English text when it has none of its own (or null). */
export function titleInLanguage(title: TitleRecord | null | undefined, lang: string): string | undefined {
  if (!title) {
    return undefined;
  }
  const own = Object.hasOwn(title, lang) ? title[lang] : null;
  return own ?? title['en'] ?? undefined;
}

/** A title record in the active language; follows language changes. */
@Pipe({ name: 'translatableTitle', pure: false })
export class TranslatableTitlePipe implements PipeTransform {
  private readonly texts = inject(TranslocoService);
  private last?: { title: TitleRecord | null | undefined; lang: string; result: string | undefined };

  transform(title: TitleRecord | null | undefined): string | undefined {
    // Reading the signal ties the view to language changes.
    const lang = this.texts.activeLang();
    let last = this.last;
    if (!last || last.title !== title || last.lang !== lang) {
      last = this.last = { title, lang, result: titleInLanguage(title, lang) };
    }
    return last.result;
  }
}
