import { Pipe, PipeTransform } from '@angular/core';

const ENTITIES: Record<string, string> = {
  '&': '&amp;',
  '<': '&lt;',
  '>': '&gt;',
  '"': '&quot;',
  "'": '&#39;',
};

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (sign) => ENTITIES[sign]);
}

function escapeForPattern(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\/-]/g, '\\$&');
}

/**
 * The text as markup with every occurrence of the term (any case, taken literally) in <mark>.
 * Texts come from servers and are never markup themselves, so the text is always escaped.
 */
export function highlightSearchTerm(text: string | null | undefined, term?: string | null): string {
  const source = text ?? '';
  const needle = (term ?? '').trim();
  if (needle === '') {
    return escapeHtml(source);
  }
  const pattern = new RegExp(escapeForPattern(needle), 'gi');
  let markup = '';
  let from = 0;
  for (const match of source.matchAll(pattern)) {
    markup += `${escapeHtml(source.slice(from, match.index))}<mark>${escapeHtml(match[0])}</mark>`;
    from = match.index + match[0].length;
  }
  return markup + escapeHtml(source.slice(from));
}

/** Insert its result with `[innerHTML]`: the result is markup. */
@Pipe({ name: 'highlightSearchTerm' })
export class HighlightSearchTermPipe implements PipeTransform {
  transform(text: string | null | undefined, term?: string | null): string {
    return highlightSearchTerm(text, term);
  }
}
