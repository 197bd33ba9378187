import { Pipe, PipeTransform, inject } from '@angular/core';
import { TranslocoService } from '@jsverse/transloco';

import { injectTextsVersion } from '../i18n/texts-version';

/** The fields of a document entry that decide its display name. */
export interface DisplayNameSource {
  readonly fileType?: string | null;
  readonly title?: string | null;
  readonly name?: string | null;
}

const VALIDITY_TITLE = 'laFileValidity';

/** "Plan.2024.pdf" → "Plan.2024"; a name ending in "." keeps it. */
export function withoutLastExtension(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot >= 0 && dot < name.length - 1 ? name.slice(0, dot) : name;
}

/**
 * How an entry is named in lists: folders and files by their trimmed title, else by name (files
 * without the extension); daily-La validity titles are text keys below "components.".
 */
export function docFileDisplayName(
  entry: DisplayNameSource | null | undefined,
  translate: (key: string) => string,
): string {
  if (!entry) {
    return '';
  }
  const title = entry.title?.trim() ?? '';
  if (entry.fileType === 'dir') {
    return title !== '' ? title : (entry.name ?? '');
  }
  if (entry.title?.startsWith(VALIDITY_TITLE)) {
    return translate(`components.${entry.title}`);
  }
  if (title !== '') {
    return title;
  }
  return entry.name ? withoutLastExtension(entry.name) : '';
}

/** The display name of a document entry; follows language changes and catalogue loads. */
@Pipe({ name: 'docFileDisplayName', pure: false })
export class DocFileDisplayNamePipe implements PipeTransform {
  private readonly texts = inject(TranslocoService);
  private readonly textsVersion = injectTextsVersion();
  private last?: { entry: DisplayNameSource | null | undefined; key: string; result: string };

  transform(entry: DisplayNameSource | null | undefined): string {
    const key = `${this.textsVersion()}|${entry?.fileType}|${entry?.title}|${entry?.name}`;
    let last = this.last;
    if (!last || last.entry !== entry || last.key !== key) {
      last = this.last = { entry, key, result: docFileDisplayName(entry, (k) => this.texts.translate(k)) };
    }
    return last.result;
  }
}
