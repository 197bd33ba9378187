import { HttpClient } from '@angular/common/http';
import { Injectable, inject } from '@angular/core';
import type { Translation, TranslocoLoader } from '@jsverse/transloco';
import type { Observable } from 'rxjs';

/**
 * Where a catalogue lives, relative to the page base: "assets/i18n/<lang>.json", or for a scoped
 * id ("scope/lang" or "scope.lang") "assets/i18n/<scope in kebab case>/<lang>.json".
 */
export function catalogueUrl(id: string): string {
  const cut = Math.max(id.lastIndexOf('/'), id.lastIndexOf('.'));
  if (cut < 0) {
    return `assets/i18n/${id}.json`;
  }
  const scope = id
    .slice(0, cut)
    .replace(/[A-Z]/g, (capital) => `-${capital.toLowerCase()}`)
    .replace(/^-/, '');
  return `assets/i18n/${scope}/${id.slice(cut + 1)}.json`;
}

/** Loads the text catalogues over the webview's own network stack, from the host's own scheme. */
@Injectable({ providedIn: 'root' })
export class TextCatalogueLoader implements TranslocoLoader {
  private readonly http = inject(HttpClient);

  getTranslation(id: string): Observable<Translation> {
    return this.http.get<Translation>(catalogueUrl(id));
  }
}
